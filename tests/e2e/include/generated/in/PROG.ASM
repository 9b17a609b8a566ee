 $DATE_TIME
A: $LINE
 INCLUDE Sub.Inc
B: $MODULE ignored operand
C: DW A,B,C
 END
