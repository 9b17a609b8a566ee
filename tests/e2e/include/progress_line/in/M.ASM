 NOP
 INCLUDE averylongname.inc
 NOP
 END
