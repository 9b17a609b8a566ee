// STUB: being written.
#include "diagnostics.h"
#include "driver.h"
int lerr;
void numerr() { lerr |= 0x0002; }
void experr() { lerr |= 0x0004; }
void laberr() { lerr |= 0x0008; }
void oprerr() { lerr |= 0x0010; }
void rederr() { lerr |= 0x0020; }
void symerr() { lerr |= 0x0040; }
void relerr() { lerr |= 0x0080; }
void underr() { lerr |= 0x0100; }
void parerr() { lerr |= 0x0200; }
void rngerr() { lerr |= 0x0400; }
void gripe() {}
void error(const char*) { keld_exit(EXIT_FATAL); }
void error2(const char*, const char*) { keld_exit(EXIT_FATAL); }
void puts2(const char*, const char*) {}
void diagnostics_reset() { lerr = 0; }
