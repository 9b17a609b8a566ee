A:      NOP
A:      NOP
V       EQU 1
V       SET 2
W       SET 5
W       EQU 6
A       EQU 3
B:      EQU 4
        EQU 5
C       EQU 7 8
        END
