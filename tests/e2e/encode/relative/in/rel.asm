; Program-counter-relative operands, counted from the byte after the
; two-byte operand field.
        DS 100H
HERE:   JR HERE                 ; 0100  -3
        JR 3                    ; 0103  3 - 0106 = -259, accepted
        SJ HERE                 ; 0106  only the low byte: 0100 - 0109 = -9
        JR FWD                  ; 0108  forward: 010B - 010B = 0
FWD:    SJ FWD+2                ; 010B  010D - 010E = -1
        JR 1010FH               ; 010D  1010F - 0110 = FFFF, the largest accepted
        END
