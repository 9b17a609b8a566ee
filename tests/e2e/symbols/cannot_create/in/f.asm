L:      NOP
        END
