// STUB: replaced by the real scanner.
#include "scanner.h"
char* ep = nullptr;
std::int32_t stsym[33];
int gotlabel, gotep, gotxr, badsym, gotnam, ct;
std::int32_t number;
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hexdigit(int) { return false; }
bool is_namechar(int) { return false; }
bool is_wordchar(int c) { return c >= 0x21 && c <= 0x7e && c != ','; }
int atend(int ch) { return ch == 0 || ch == '\n' || ch == ';'; }
char* skip(int, char* str) { while (is_blank(*str)) ++str; return str; }
int fldcmp(const char*, const char*) { return 1; }
int toupper_(int c) { return c; }
char* getsym(char* at, int) { stsym[0] = 0; gotlabel = gotep = gotxr = badsym = gotnam = 0; return skip(1, at); }
int token(int) { return 0; }
int found(int, int) { return 0; }
int getnum(char*) { return 0; }
void stsym_text(char* out) { out[0] = 0; }
void scanner_reset() {}
