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
constexpr int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
// Copies argument n into s (at most size characters and a NUL); returns the
// count, or -1 (s empty) when n is negative or not below argc.
int getarg(int n, char* s, int size, int argc, char** argv);

// getint/putint: a 32-bit value as four bytes, low byte first, any alignment.
std::int32_t getint(const std::uint8_t* p);
void putint(std::uint8_t* p, std::int32_t v);
// A 16-bit value as two bytes, low byte first.
inline std::uint16_t getword(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// 32-bit wrap-around addition without signed overflow (location counters).
inline std::int32_t add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// `name` cut at its first '.', with `ext` appended, into `out` (132 bytes;
// `out` may be `name`). At most 126 characters of `name` are used.
void with_extension(char* out, const char* name, const char* ext);

#endif
