// Instruction sizing and encoding, the two emitters of all code bytes, and
// the placing of data items in either pass.
#ifndef ASSEMBLER_ENCODE_H
#define ASSEMBLER_ENCODE_H

#include <cstdint>

extern std::int32_t loc;    // location counter
extern std::int32_t iloc;   // what "$" yields
extern std::int32_t field;  // value to emit
extern std::int16_t type;   // value type of field
extern int item;            // object item code for putrel

// 32-bit wrap-around addition without signed overflow (location counters).
inline std::int32_t add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The highest value of the location counter: an image holds at most
// 7FFFFFFFH bytes, and its size must not wrap to a negative number.
constexpr std::int32_t LOC_MAX = INT32_MAX;

// True when `n` more bytes keep `loc` at or below LOC_MAX; otherwise
// reports rngerr and the caller places nothing. Both passes ask alike.
bool room_for(std::int64_t n);

int domach();
void domac2(const std::uint16_t* fmt);
void genabs(int sz);
void genrel(int sz);
// `count` absolute zero bytes (a reservation in pass 2), as `count` calls of
// genabs(1) with `field` 0 would emit them; without a listing in one go.
void genzeros(std::uint32_t count);
// One data item of `sz` bytes with the value `v`: emitted through genabs in
// pass 2, "$" moving past it; counted in pass 1.
void gendata(std::int32_t v, int sz);

void encode_reset();

#endif
