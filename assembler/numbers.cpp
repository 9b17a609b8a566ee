// STUB: replaced by the real conversions.
#include "numbers.h"
#include <cstring>
int utoi(const char*, std::int32_t* n) { *n = 0; return 0; }
int xtoi(const char*, std::int32_t* n) { *n = 0; return 0; }
int otoi(const char*, std::int32_t* n) { *n = 0; return 0; }
int btoi(const char*, std::int32_t* n) { *n = 0; return 0; }
int ftoi(const char*, std::int32_t* n) { *n = 0; return 1; }
void itou(std::int32_t, char* str, int) { str[0] = 0; }
void itox(std::int32_t, char* str, int) { str[0] = 0; }
int lexorder(int c1, int c2) { return c1 - c2; }
void left(char*) {}
int getarg(int n, char* s, int size, int argc, char** argv) {
    if (n < 0 || n >= argc) { s[0] = 0; return -1; }
    std::strncpy(s, argv[n], size); s[size] = 0; return (int)std::strlen(s);
}
