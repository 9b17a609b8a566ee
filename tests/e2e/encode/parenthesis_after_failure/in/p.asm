V3      EQU     5
L4:     LSNAL   (L4/1 * V3),0B
        LSNAL   ((L4/1) + 2),V3
        LSNAL   ((L4/1)),7
        END
