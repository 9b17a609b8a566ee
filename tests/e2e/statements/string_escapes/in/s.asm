; Backslash escapes in strings: \n, \r and \t; a doubled backslash is a tab;
; any other pair is removed and the character after it is taken literally.
 DB "a\nb\rc\td\\e\xf"
 DB 'x\''y'
 DW "\t"
L: DW L
 END
