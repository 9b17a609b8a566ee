; MAX.ASM - an Intel 8080 program for keld --profile=8080: goes once through
; a table of bytes, keeps the largest in C with a subroutine and adds every
; byte into a 16-bit sum in HL with a macro; the sum goes to SUM (low byte
; first), the largest byte to BIG.

COUNT   EQU     6               ; bytes in the table

; ADDA: HL = HL + A; A is lost.
ADDA    MACRO
        ADD_L                   ; ADD L
        MOV_L_A                 ; MOV L,A
        MVI_A   0               ; MVI A,0
        ADC_H                   ; ADC H: the carry into the high byte
        MOV_H_A                 ; MOV H,A
        ENDM

START:  LXI_SP  STACK           ; LXI SP,STACK
        LXI_H   0               ; LXI H,0: the sum
        MVI_C   0               ; MVI C,0: the largest so far
        LXI_D   TABLE           ; LXI D,TABLE
        MVI_B   COUNT           ; MVI B,COUNT
LOOP:   LDAX_D                  ; LDAX D
        CALL    BIGGER
        ADDA
        INX_D                   ; INX D
        DCR_B                   ; DCR B
        JNZ     LOOP
        SHLD    SUM             ; the sum, 0234H
        MOV_A_C                 ; MOV A,C: the largest, 0FFH
        STA     BIG
        HLT

; BIGGER: C = A when A is above C; A, B, D, E, H and L are kept.
BIGGER: CMP_C                   ; CMP C: the carry when A is below C
        RC
        RZ
        MOV_C_A                 ; MOV C,A
        RET

TABLE:  DB      12, 200, 7, 255, 0, 90
SUM:    DS      2
BIG:    DS      1
        DS      8               ; the stack
STACK:
        END
