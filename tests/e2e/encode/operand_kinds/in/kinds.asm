; One instruction of every operand kind the profile offers.
START:  NOP                     ; 0000  length 1: opcode only
        nop 5,6                 ; 0001  operands of a 1-byte instruction are ignored
        LDI 7                   ; 0002  byte
        LDI 'A'                 ; 0004
        LDI 255                 ; 0006
        JMP START               ; 0008  word
        JMP NEXT                ; 000B  forward reference
NEXT:   JMP $                   ; 000E  the instruction's own address
        JMP 0FFFFH              ; 0011
        LD3 12345678H           ; 0014  long, cut after two bytes
        QUAD 12345678H          ; 0017  long
        QUAD -2                 ; 001C
        ZERO 1,2,3,4,5          ; 0021  16 bytes: the fourth long is cut, the fifth unread
        LDI 1,2                 ; 0031  text after the last operand is ignored
        END START
