// Tests of eight bytes at once in a 64-bit word (the bytes of memory loaded
// in the order of their addresses on a little-endian machine): each test
// sets bit 7 of every byte that passes it, and no other bit. The scanner and
// the profile's lookup use them to find the end of a word without a branch
// per character.
#ifndef ASSEMBLER_BYTEWISE_H
#define ASSEMBLER_BYTEWISE_H

#include <cstdint>

namespace bytewise {

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGHS = 0x8080808080808080ull;

// The bytes of `w` from `lo` to `hi` (1 <= lo <= hi <= 7EH): a byte's low
// seven bits plus a constant carry into bit 7 exactly when they reach the
// bound, and never into the next byte.
constexpr std::uint64_t within(std::uint64_t w, unsigned lo, unsigned hi) {
    std::uint64_t low7 = w & ~HIGHS;
    std::uint64_t at_least_lo = (low7 + ONES * (0x80 - lo)) & HIGHS;
    std::uint64_t above_hi = (low7 + ONES * (0x7F - hi)) & HIGHS;
    return at_least_lo & ~above_hi & ~w & HIGHS;
}

// The lowest `n` bytes of `w` (0 <= n <= 8).
constexpr std::uint64_t low_bytes(std::uint64_t w, int n) {
    return n >= 8 ? w : w & ((std::uint64_t{1} << (8 * n)) - 1);
}

// The number of bytes before the first that `marks` marks (8 when none).
inline int first_marked(std::uint64_t marks) { return marks ? __builtin_ctzll(marks) >> 3 : 8; }

// `w` with its lower-case letters upper-cased.
constexpr std::uint64_t upper(std::uint64_t w) { return w - (within(w, 'a', 'z') >> 2); }

}  // namespace bytewise

#endif
