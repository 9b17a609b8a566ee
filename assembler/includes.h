// INCLUDE, BINCLUDE and the generated texts $DATE_TIME, $LINE, $MODULE.
#ifndef ASSEMBLER_INCLUDES_H
#define ASSEMBLER_INCLUDES_H

#include <cstdint>
#include <cstdio>

constexpr int MAX_INCLUDE = 10;

extern int include;                      // include files open
extern std::FILE* inc_fd[MAX_INCLUDE];   // the including files' streams
extern std::int32_t inc_lin[MAX_INCLUDE];  // their line numbers
extern char inc_fn[257];                 // name given to the last (B)INCLUDE

void doinc();
void dobininc();
void dodatetime();
void dopatchline();
void dopatchname();

void includes_reset();

#endif
