loop:   NOP             ; without -C names are upper-cased
        JMP LOOP
Val     EQU 5
        LDI vAL
        END
