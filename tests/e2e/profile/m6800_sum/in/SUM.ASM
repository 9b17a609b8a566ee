; SUM.ASM - adds a table of bytes into a 16-bit sum on the Motorola 6800
; (keld --profile=6800): a loop over the table with X, a subroutine called
; with BSR, and a macro that adds A into a big-endian word of page 0.

SUM     EQU     80H             ; the sum, high byte first
TABLEN  EQU     6               ; bytes in the table

; ADDW ADDR: adds A to the 16-bit word at ADDR and ADDR+1 (page 0)
ADDW    MACRO
        ADDA_DIR ?1+1           ; the low byte
        STAA_DIR ?1+1
        LDAA_DIR ?1             ; the carry into the high byte
        ADCA_IMM 0
        STAA_DIR ?1
        ENDM

START:  LDS_IMM STACK-1         ; the stack grows down from STACK-1
        CLRA
        STAA_DIR SUM
        STAA_DIR SUM+1
        LDX_IMM TABLE
        LDAB_IMM TABLEN
LOOP:   LDAA_IDX 0,X            ; the ",X" is only for the reader
        BSR     ADDSUM
        INX
        DECB
        BNE     LOOP
        LDX_DIR SUM             ; the sum, 0226H, to RESULT
        STX_EXT RESULT
DONE:   BRA     DONE

; ADDSUM: adds A to the sum; B and X are kept.
ADDSUM: ADDW    SUM
        RTS

TABLE:  DB      10, 200, 255, 3, 0, 128
RESULT: DS      2
        DS      16              ; the stack
STACK:
        END
