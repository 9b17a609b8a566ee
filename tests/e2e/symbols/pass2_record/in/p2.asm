START:  JMP EXTRN#      ; instruction operands are read in pass 2 only
        DW START
        END
