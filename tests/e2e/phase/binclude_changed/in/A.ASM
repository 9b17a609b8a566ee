; keldsym.sym holds one record when pass 1 places it, two in pass 2
FIRST:	DB 1
	BINCLUDE keldsym.sym
LAST:	DB 2
	END
