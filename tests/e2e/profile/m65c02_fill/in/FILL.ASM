; FILL.ASM - a WDC 65C02 program for keld --profile=65c02: clears a buffer
; with STZ, copies a table into it through two pointers in page 0 with
; LDA (zp) and STA (zp), counts the odd bytes of the table with BBR on bit 0,
; sets bit 7 of FLAGS with SMB when it is done and waits on it with BBS.

SRC     EQU     80H             ; the source pointer, low byte first
DST     EQU     82H             ; the destination pointer
TMP     EQU     84H             ; the byte being looked at
ODD     EQU     85H             ; the count of odd bytes
FLAGS   EQU     86H             ; bit 7: the copy is done
TABLEN  EQU     5               ; bytes in the table

; POINT ZP,ADDR: the word at ZP and ZP+1 (page 0) = ADDR, a label of this
; program (START is address 0)
POINT   MACRO
        LDA_IMM (?2-START) & 0FFH
        STA_ZP  ?1
        LDA_IMM (?2-START) >> 8
        STA_ZP  ?1+1
        ENDM

START:  LDX_IMM 0FFH            ; the stack at the top of page 1
        TXS
        STZ_ZP  ODD             ; STZ ODD
        RMB_7   FLAGS           ; RMB7 FLAGS: not done
        LDX_IMM TABLEN-1
CLEAR:  STZ_X   BUFFER          ; STZ BUFFER,X
        DEX
        BPL     CLEAR
        POINT   SRC,TABLE
        POINT   DST,BUFFER
        LDY_IMM TABLEN
COPY:   LDA_IZ  SRC             ; LDA (SRC)
        STA_IZ  DST             ; STA (DST)
        JSR     COUNT
        INC_ZP  SRC             ; the table and the buffer lie in one page
        INC_ZP  DST
        DEY
        BNE     COPY
        SMB_7   FLAGS           ; SMB7 FLAGS: done
        BRA     DONE
        BRK
DONE:   BBS_7   FLAGS,DONE      ; BBS7 FLAGS,DONE

; COUNT: adds 1 to ODD when A is odd; A, X and Y are kept.
COUNT:  STA_ZP  TMP
        BBR_0   TMP,EVEN        ; BBR0 TMP,EVEN: bit 0 clear, even
        INC_ZP  ODD
EVEN:   RTS

TABLE:  DB      3, 8, 0FFH, 10H, 41H
BUFFER: DS      TABLEN
        END
