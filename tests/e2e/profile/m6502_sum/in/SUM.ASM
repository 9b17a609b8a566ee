; SUM.ASM - adds a table of bytes into a 16-bit sum on the MOS 6502
; (keld --profile=6502): a loop over the table with Y, a subroutine called
; with JSR, and a macro that adds A into a word of page 0.

SUM     EQU     80H             ; the sum, low byte first
TABLEN  EQU     6               ; bytes in the table

; ADDW ADDR: adds A to the 16-bit word at ADDR and ADDR+1 (page 0)
ADDW    MACRO
        CLC
        ADC_ZP  ?1              ; the low byte
        STA_ZP  ?1
        LDA_IMM 0               ; the carry into the high byte
        ADC_ZP  ?1+1
        STA_ZP  ?1+1
        ENDM

START:  LDX_IMM 0FFH            ; the stack at the top of page 1
        TXS
        LDA_IMM 0
        STA_ZP  SUM
        STA_ZP  SUM+1
        LDY_IMM 0
LOOP:   LDA_Y   TABLE           ; LDA TABLE,Y
        JSR     ADDSUM
        INY
        CPY_IMM TABLEN
        BNE     LOOP
        LDA_ZP  SUM             ; the sum, 0226H, to RESULT
        STA     RESULT
        LDA_ZP  SUM+1
        STA     RESULT+1
DONE:   JMP     DONE

; ADDSUM: adds A to the sum; X and Y are kept.
ADDSUM: ADDW    SUM
        RTS

TABLE:  DB      10, 200, 255, 3, 0, 128
RESULT: DS      2
        END
