	INCLUDE self.inc
	END
