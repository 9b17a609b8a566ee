// The object file: header, code stream, symbol items and end record.
#ifndef ASSEMBLER_OBJECT_H
#define ASSEMBLER_OBJECT_H

#include <cstdint>

extern char symbol[49];     // text of a name record
extern int outrel_failed;   // a byte failed to reach the object file

int putrel();
int putbits(int fld, int n);
// `n` absolute zero bytes, as n calls of putbits(0, 8) would queue them.
void putzeros(std::uint32_t n);
int putfld();
int putfld32();
int putsym();
int putprogname();
void putname();
void putent();
void putsz();
void putexs();
void putex(const unsigned char* cp, int i);
void putend();

// Writes out bytes still held for the object file; 0 when one failed.
int object_flush();

void object_reset();

#endif
