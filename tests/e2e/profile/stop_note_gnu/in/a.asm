 NOP
 FOO
 mvi_a 1
 PUSH_B
 END
