// INCLUDE, BINCLUDE and the generated texts $DATE_TIME, $LINE, $MODULE.
#ifndef ASSEMBLER_INCLUDES_H
#define ASSEMBLER_INCLUDES_H

// The include stack (`include`, `inc_fd`, `inc_lin`, `inc_fn`) is run
// state: the pass loop reads the include file and returns from it.

void doinc();
void dobininc();
void dodatetime();
void dopatchline();
void dopatchname();

#endif
