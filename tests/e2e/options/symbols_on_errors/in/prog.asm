Top: NOP
 JMP Top
 JMP top
 END
