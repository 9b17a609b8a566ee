 DB 'A'+1, 2
L: DW L
 END
