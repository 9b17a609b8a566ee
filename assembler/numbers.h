// Conversions between numbers and text, and small text helpers.
#ifndef ASSEMBLER_NUMBERS_H
#define ASSEMBLER_NUMBERS_H

#include <cstdint>

int utoi(const char* decstr, std::int32_t* nbr);
int xtoi(const char* hexstr, std::int32_t* nbr);
int otoi(const char* octstr, std::int32_t* nbr);
int btoi(const char* binstr, std::int32_t* nbr);
int ftoi(const char* floatstr, std::int32_t* nbr);
void itou(std::int32_t nbr, char* str, int nb);
void itox(std::int32_t nbr, char* str, int nb);
int lexorder(int c1, int c2);
void left(char* str);
// The upper case of an ASCII letter; any other value as it is.
inline int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
// Copies argument n into s (at most size characters and a NUL); returns the
// count, or -1 (s empty) when n is negative or not below argc.
int getarg(int n, char* s, int size, int argc, char** argv);

#endif
