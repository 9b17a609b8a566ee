 INCLUDE part.inc
 END
