// The scanner: words, names, tokens and numeric constants of a source line.
#ifndef ASSEMBLER_SCANNER_H
#define ASSEMBLER_SCANNER_H

#include <cstdint>

extern char* ep;               // scan position of the expression evaluator
extern std::int32_t stsym[33];  // last name: one character per element, 0-ended
extern int gotlabel;           // the name was followed by ":"
extern int gotep;              // ... by "::"
extern int gotxr;              // ... by "#" (reference mode)
extern int badsym;             // a non-name character in definition mode
extern int gotnam;             // a name that is not a label was found
extern int ct;                 // pending token code, 0 when none
extern std::int32_t number;    // value of the last number token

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
int token(int want);
int found(int want, int have);
int getnum(char* at);

// The name in stsym as a C string (at most 32 characters) in `out` (33 bytes).
void stsym_text(char* out);

void scanner_reset();

#endif
