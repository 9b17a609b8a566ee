 DB DW 1
 DW DB 2
X EQU 3
 DB X
 df dl 4
 END
