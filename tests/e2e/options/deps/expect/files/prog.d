PROG.BIN: INTER.PRO prog.asm A.INC inc/B.INC inc/DATA.BIN
INTER.PRO:
prog.asm:
A.INC:
inc/B.INC:
inc/DATA.BIN:
