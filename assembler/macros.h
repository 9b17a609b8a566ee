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
void newmac();
void putmac();
void putparm();
void replace();
void getmac();
void macover(const std::uint8_t* ptr);
int cantake(int i, int need);

void macros_reset();

#endif
