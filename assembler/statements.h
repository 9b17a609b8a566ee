// Statements: labels, SET/EQU, the directive dispatcher, data, DS and END.
#ifndef ASSEMBLER_STATEMENTS_H
#define ASSEMBLER_STATEMENTS_H

#include <cstdint>

#include "encode.h"

struct FirstField;

// The label of the statement whose first field is `f`: defined in pass 1,
// checked in pass 2. Leaves `lp` after the label (or after the first field's
// name) once it has scanned the field; see FirstField.
void dolabel(FirstField& f);
void doval(int set);
// The value and value type of an operand, and whether it ended the statement.
struct Operand {
    std::int32_t value = 0;
    std::int16_t type = 0;
    bool ok = false;
};
// Evaluates the operand at `lp`; a Bad Expression when something follows it
// (`ok` false, the value as far as it was evaluated).
Operand onexpr();
// The directive of the statement whose first field is `f` (the word after
// the label or the first field's name first, else the field itself); a word
// that is none is an Opcode Error.
void doasm(FirstField& f);
// The code of the directive keyword at `lp` (the directives' table gives
// each its code), -2 for a word that is none; moves `lp` past the word and
// the blanks after it.
int aifind();
// The items of a data directive at `lp`: numbers, expressions and strings,
// each of `size` bytes placed in `order`.
void dodat(int size, ByteOrder order);
// DS: reserves as many zero bytes as its operand gives.
void dods();
void doend();

// The start address that END gave, 0 without one.
std::uint16_t end_address();

void statements_reset();

#endif
