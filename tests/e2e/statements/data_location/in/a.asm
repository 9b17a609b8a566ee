; "$" in a data statement is the address of its item as the items move it
; on: an instruction leaves it at its own start, each item of a statement
; then adds its size, constants and string characters alike, a relocatable
; word (genrel) first setting it to the end of its own bytes, and the next
; statement carries on from there.
 NOP
 DW 5, $, 'A', $
 DW 7, 'xy', $
 DB 10, 0AH, 12Q, 1010B, 'c', 255
 END
