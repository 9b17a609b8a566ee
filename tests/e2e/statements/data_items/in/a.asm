	DB	9
L:	DB	"AB",0
	DW	"AB"
	DL	'A'
	DB	'it''s'
	DB	L
	DW	L
	DL	L
	DB	300, -1
	DS	3
	DS	0
	DS	-1
	DB,1
	DB"A"
	DB	''
	DB	 , ,
	DW	1,,2
	END	L
