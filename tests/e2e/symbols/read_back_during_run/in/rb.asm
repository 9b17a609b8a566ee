; The symbol file read back by the program itself while it runs: it holds
; every record made and every change so far.
END:    NOP                     ; a label named END: the text of its record
        INCLUDE keldsym.sym     ; reads as the statement END
B:      NOP
        BINCLUDE keldsym.sym    ; both records, as they stand
        END
