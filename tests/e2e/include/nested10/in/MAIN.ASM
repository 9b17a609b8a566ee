 INCLUDE i1.inc;first
 $LINE
 END
