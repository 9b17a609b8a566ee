// STUB: replaced by the real macro processor.
#include "macros.h"
std::uint8_t* mtprev;
std::uint8_t* mtptr;
std::uint8_t* mpptr[10];
int mlnbr[10];
int mlnext;
int macop() { return 0; }
int mtfind() { return 0; }
void newmac() {}
void putmac() {}
void putparm() {}
void replace() {}
void getmac() {}
void macover(const std::uint8_t*) {}
int cantake(int i, int need) { return i < 253 - need; }
void macros_reset() { mtprev = mtptr = nullptr; mlnext = 0; }
