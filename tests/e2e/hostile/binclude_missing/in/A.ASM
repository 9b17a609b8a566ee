	DB 0
	DB 1
	BINCLUDE nothere.bin;the name ends at the ;
	END
