 BINCLUDE nothere.bin
 END
