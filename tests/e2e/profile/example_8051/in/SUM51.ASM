; SUM51.ASM - an 8051 program for keld --profile=8051: adds the eight bytes
; of TABLE into a 16-bit sum at 30H (low) and 31H (high), copies the low
; byte to 32H and sets bit 0 (20H.0) when the sum passed 255.
SUMLO   EQU     30H
SUMHI   EQU     31H
COPY    EQU     32H
SP      EQU     81H             ; the stack pointer register
COUNT   EQU     8

; CLEAR addr: a zero into the byte at the direct address addr.
CLEAR   MACRO
        MOV_D_I ?1,0            ; MOV ?1,#0
        ENDM

START:  MOV_D_I SP,5FH          ; MOV SP,#5FH (START is address 0)
        CLEAR   SUMLO
        CLEAR   SUMHI
        MOV_DPTR_I TABLE        ; MOV DPTR,#TABLE
        MOV_R7_I COUNT          ; MOV R7,#COUNT
        MOV_R6_I 0              ; MOV R6,#0: the index
LOOP:   MOV_A_R6                ; MOV A,R6
        ACALL_0 (FETCH-START) & 0FFH ; ACALL FETCH: FETCH lies in 000H-0FFH
        LCALL   ADDSUM
        INC_R6                  ; INC R6
        DJNZ_R7 LOOP            ; DJNZ R7,LOOP
        MOV_D_D SUMLO,COPY      ; MOV COPY,SUMLO: the source first
        MOV_A_D SUMHI           ; MOV A,SUMHI
        CJNE_A_I 0,BIG          ; CJNE A,#0,BIG
        SJMP    DONE
BIG:    SETB_BIT 0              ; SETB 0
DONE:   SJMP    DONE

; FETCH: A = TABLE[A].
FETCH:  MOVC_A_ADP              ; MOVC A,@A+DPTR
        RET

; ADDSUM: adds A to the sum.
ADDSUM: ADD_A_D SUMLO           ; ADD A,SUMLO
        MOV_D_A SUMLO           ; MOV SUMLO,A
        CLR_A                   ; CLR A
        ADDC_A_D SUMHI          ; ADDC A,SUMHI
        MOV_D_A SUMHI           ; MOV SUMHI,A
        RET

TABLE:  DB      12H, 34H, 56H, 78H, 9AH, 0BCH, 0DEH, 0F0H
        END
