// Statements: labels, SET/EQU, the directive dispatcher, data, DS and END.
#ifndef ASSEMBLER_STATEMENTS_H
#define ASSEMBLER_STATEMENTS_H

#include <cstdint>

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
int aifind();
void dodat(int sz);
// DS: reserves `field` zero bytes.
void dods();
void doend();

// The start address that END gave, 0 without one.
std::uint16_t end_address();

void statements_reset();

#endif
