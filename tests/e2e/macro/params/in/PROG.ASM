PUT	MACRO
	DB	"?1"
	DB	"?2"
	DB	"?3",?0
	ENDM
	PUT	1 , 'A,B' ,'IT''S'
	put	'x;y'
	Put	A,B,7,D,E,F,G,H,I,10
	pUT ,5
	END
