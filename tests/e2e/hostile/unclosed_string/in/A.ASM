	DB 'abc
	DB "de;f"
	DW 'g
	DB 'h\
	DB 1, 'i
	DB ''''
	DB '''
	END
