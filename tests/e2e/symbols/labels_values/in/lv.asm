; Labels, SET and EQU, with forward references.
        JMP FAR                 ; 0000  a label defined further on
COUNT   SET 1
COUNT   SET COUNT+1             ; SET again
SIZE    EQU LAST-FIRST          ; forward: in pass 1 both are still undefined
FIRST:  LDI SIZE                ; 0003
MAIN::                          ; 0005  a label on a line of its own
        NOP                     ; 0005
LAST:   DB COUNT                ; 0006
ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789: NOP       ; 0007  cut to 32 characters
far:    LDI abcdefghijklmnopqrstuvwxyz012345XY  ; 0008  the same two symbols
LIMIT   EQU 10
LIMIT   EQU LIMIT*2             ; EQU again
        END MAIN
