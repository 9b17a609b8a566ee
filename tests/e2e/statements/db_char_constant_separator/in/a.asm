; A character constant holding a comma or a semicolon is one operand:
; it ends neither the item nor the statement, in either pass.
 DB 1+";",7
L: DW L
 DB 1+',',2
 END
