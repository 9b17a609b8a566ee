; SKIP counts 3 bytes in pass 1 but its dropped operand emits nothing
	SKIP 1,2,3
NEXT:	LDI 9
	END
