B       EQU 9
        LD,B
        ld,b    ; a comment
        LDI 5
        END
