        DL 03020100H
START:: QUAD 08070605H
        JMP 0B0AH
        LD3 0F0E0DH
        DB 10H
        FOO             ; a line error keeps the object file
        END START
