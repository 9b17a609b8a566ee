	NOP
	INCLUDE ping.inc
	END
