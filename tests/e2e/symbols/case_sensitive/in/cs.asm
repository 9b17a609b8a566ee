abc:    NOP             ; with -C two labels
ABC:    NOP
Val     EQU 5
VAL     EQU 6
        LDI Val
        LDI VAL
        END
