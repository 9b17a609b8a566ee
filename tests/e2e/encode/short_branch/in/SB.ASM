; short branches at the ends of their range
BACK:   BNE     $+2-128
        BNE     $+2+127
        BNE     $+2-129
        BNE     $+2+128
        BNE     FWD
        BBR     0FFH,BACK
        CJNE    256,FWD
        LDI     0FFH
FWD:    BNE     BACK
        END
