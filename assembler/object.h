// The object file: header, code stream, symbol items and end record.
#ifndef ASSEMBLER_OBJECT_H
#define ASSEMBLER_OBJECT_H

#include <cstdint>

#include "digest.h"

// The items that putrel writes, by their codes.
enum ObjectItem {
    OBJ_BYTE = 0,       // a code byte: the low byte of the value
    OBJ_WORD = 1,       // a relocatable word: the low 16 bits of the value
    OBJ_PROGNAME = 6,   // the name record: length n + 4, n characters
    OBJ_EXTERNAL = 10,  // an external: 16-bit value, then its name record
    OBJ_ENTRY = 11,     // an entry point: 16-bit value, then its name record
    OBJ_SIZE = 17,      // the image size, 32 bits
    OBJ_START = 18,     // the start address, 16 bits
    OBJ_END = 19,       // the end: writes nothing
};

// A byte failed to reach the object file. Written only here.
extern int outrel_failed;

// Writes the item `item` with `value` and, for the name records, the first
// 8 characters of `name`; 1 when the item code is known, else 0.
int putrel(int item, std::int32_t value, const char* name = "");
// The low `n` bytes of `value`, low byte first, as n items OBJ_BYTE would
// be written.
void putabs(std::uint32_t value, int n);
// `n` code bytes of 0, as n items OBJ_BYTE with the value 0 would be written.
void putzeros(std::uint32_t n);
// The `n` code bytes at `bytes`, as n items OBJ_BYTE with their values would
// be written.
void putbytes(const std::uint8_t* bytes, std::size_t n);
void putname();
void putsz();
void putexs();
void putex(const unsigned char* cp, int i);
// The start address record (from END, 0 without one) and the end record.
void putend(std::uint16_t address);

// Writes out bytes still held for the object file; 0 when one failed.
int object_flush();

// The check of the bytes that have reached the object file so far: what
// the image is made from when the file reads back as the same.
const Digest& object_written();

void object_reset();

#endif
