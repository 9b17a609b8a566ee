; After an escape pair the next character is taken literally: a line
; feed is one data byte, a semicolon too.
 DB "A\q
 DB "B\q;C"
L: DW L
 END
