; words and longs high byte first
        LDW     1234H
        LDL     12345678H
        CUTL    12345678H
        CUTW    1234H
        JRH     0
        PAIR    5,0ABCDH
        LOW     1234H
        END
