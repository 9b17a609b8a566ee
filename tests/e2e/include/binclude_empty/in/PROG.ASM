 DB 1
 BINCLUDE empty.bin
X: DB 2
 DW X
 END
