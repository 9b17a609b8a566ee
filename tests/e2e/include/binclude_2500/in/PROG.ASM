 NOP
 BINCLUDE data.bin ; 2500 bytes
X: DW X
 END
