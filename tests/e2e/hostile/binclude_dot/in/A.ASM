	DB 0
	INCLUDE sub.inc
	END
