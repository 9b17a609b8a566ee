; main
 INCLUDE sub.inc
 NOP
 END
