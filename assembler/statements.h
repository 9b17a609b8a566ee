// Statements: labels, SET/EQU, the directive dispatcher, data, DS and END.
#ifndef ASSEMBLER_STATEMENTS_H
#define ASSEMBLER_STATEMENTS_H

#include <cstdint>

extern int endt;            // a start address was given
extern std::uint16_t endv;  // the start address

void dolabel();
void doval(int set);
int onexpr();
void doasm();
int aifind();
void dodat(int sz);
void dods(int bump);
void doend();

void statements_reset();

#endif
