// The scanner: words, names, tokens and numeric constants of a source line.
#ifndef ASSEMBLER_SCANNER_H
#define ASSEMBLER_SCANNER_H

#include <cstdint>
#include <string>

#include "state.h"

// The token codes of an operand expression, as token() returns them.
enum Token {
    T_OR = 1,  // |
    T_XOR,     // ^
    T_AND,     // &
    T_EQ,      // ==
    T_NE,      // !=
    T_LE,      // <=
    T_GE,      // >=
    T_LT,      // <
    T_GT,      // >
    T_SHR,     // >>
    T_SHL,     // <<
    T_ADD,     // +
    T_SUB,     // -
    T_MUL,     // *
    T_DIV,     // /
    T_MOD,     // %
    T_NOT,     // ~
    T_LNOT,    // !
    T_LPAR,    // (
    T_RPAR,    // )
    T_LOC,     // $
    T_NAME,    // a name
    T_NUM,     // a number (its value in `number`)
    T_END,     // the end of the operand: ",", ";", line end
    T_SWAP,    // the pound sign, byte 9C hex
};

// The scanner's results, written only here: the last name and what
// followed it, the pending token and the value of the last number.
extern std::int32_t stsym[33];  // last name: one character per element, 0-ended
extern int gotlabel;            // the name was followed by ":"
extern int gotep;               // ... by "::"
extern int gotxr;               // ... by "#" (reference mode)
extern int badsym;              // a non-name character in definition mode
extern int gotnam;              // a name that is not a label was found
extern int ct;                  // pending token code, 0 when none
extern std::int32_t number;     // value of the last number token

// Character classes (bytes 0x80 to 0xFF belong to none).
bool is_blank(int c);
bool is_digit(int c);
bool is_hexdigit(int c);
bool is_namechar(int c);
bool is_wordchar(int c);

int atend(int ch);
char* skip(int n, char* str);
int fldcmp(const char* s, const char* t);
int toupper_(int c);
char* getsym(char* at, int ref);
// True when getsym(at, 0) would find no label at `at` (no ":" ends the name).
bool no_label_at(const char* at);
int token(int want);
int found(int want, int have);
int getnum(char* at);
// Forgets the pending token: a new expression starts.
void token_clear();
// Empties the name in stsym.
void stsym_clear();

// The name in stsym as a C string (at most 32 characters) in `out` (33 bytes).
void stsym_text(char* out);
// The same as a string.
std::string stsym_name();

void scanner_reset();

#endif
