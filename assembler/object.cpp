// STUB: replaced by the real object writer.
#include "object.h"
char symbol[49];
int outrel_failed;
int putrel() { return 1; }
int putbits(int, int) { return 1; }
int putfld() { return 1; }
int putfld32() { return 1; }
int putsym() { return 1; }
int putprogname() { return 1; }
void putname() {}
void putent() {}
void putsz() {}
void putexs() {}
void putex(const unsigned char*, int) {}
void putend() {}
int object_flush() { return 1; }
void object_reset() { outrel_failed = 0; }
