// Statements: labels, SET/EQU, the directive dispatcher, data, DS and END.
#ifndef ASSEMBLER_STATEMENTS_H
#define ASSEMBLER_STATEMENTS_H

#include <cstdint>

#include "encode.h"

void dolabel();
// dolabel() for a line whose first field, skip(1, line), is at `first`.
void dolabel_at(char* first);
// dolabel() for a line whose first field the scanner has already read from
// the line's first byte with getsym(line, 0), which ended at `after`: the
// same scan that dolabel() would make again.
void dolabel_scanned(char* after);
void doval(int set);
// Evaluates the operand at `lp` into this file's `field` and `type`; 0 (and
// a Bad Expression) when something follows it.
int onexpr();
// The directive of a line whose first field, skip(1, line), is at `first`
// (the word at `lp` first, else that field); a word that is none is an
// Opcode Error.
void doasm_at(char* first);
// The code of the directive keyword at `lp` (the directives' table gives
// each its code), -2 for a word that is none; moves `lp` past the word and
// the blanks after it.
int aifind();
// The items of a data directive at `lp`: numbers, expressions and strings,
// each of `size` bytes placed in `order`.
void dodat(int size, ByteOrder order);
// DS: reserves `field` zero bytes.
void dods();
void doend();

// The start address that END gave, 0 without one.
std::uint16_t end_address();

void statements_reset();

#endif
