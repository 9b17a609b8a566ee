 NOP
 NOP
 INCLUDE nothere.inc ; gone
 END
