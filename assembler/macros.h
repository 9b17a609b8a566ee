// Macro definition (recorded in pass 1 into the macro buffer) and replay.
#ifndef ASSEMBLER_MACROS_H
#define ASSEMBLER_MACROS_H

#include <cstdint>

extern std::uint8_t* mtprev;   // entry of the last definition, null before
extern std::uint8_t* mtptr;    // search cursor, then the replay position
extern std::uint8_t* mpptr[10];  // parameters of the current invocation
extern int mlnbr[10];          // numbers of @0..@9 in this invocation
extern int mlnext;             // last local-label number of this pass

int macop();
int mtfind();
// mtfind by a walk along the entries' links from the first entry, with
// fldcmp; the same result as mtfind, at a cost that grows with the number
// of definitions. For checks of the buffer's entries.
int mtfind_linear();
// Checks the name of a MACRO line, as getsym left it: 1 for a plain name of
// name characters; otherwise raises the symbol error and gives 0. Both
// passes check it, so the error is reported with the line in pass 2.
int macname();
// Starts a definition (pass 1) under a name that macname accepts.
void newmac();
void putmac();
void putparm();
void replace();
void getmac();
void macover(const std::uint8_t* ptr);
int cantake(int i, int need);

void macros_reset();

#endif
