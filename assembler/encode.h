// Instruction sizing and encoding, the two emitters of all code bytes, and
// the placing of data items in either pass.
#ifndef ASSEMBLER_ENCODE_H
#define ASSEMBLER_ENCODE_H

#include <cstdint>

// The highest value of the location counter: an image holds at most
// 7FFFFFFFH bytes, and its size must not wrap to a negative number.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzz builds only: a pass places at most 4 MiB. Reservations of up to 1 MiB
// each, in an include file that is included many times, add up to hundreds
// of megabytes, valid but minutes a run under the sanitizers.
constexpr std::int32_t LOC_MAX = (4 << 20) - 1;
#else
constexpr std::int32_t LOC_MAX = INT32_MAX;
#endif

// True when `n` more bytes keep `loc` at or below LOC_MAX; otherwise
// reports rngerr and the caller places nothing. Both passes ask alike.
bool room_for(std::int64_t n);

struct FirstField;

// Sizes (pass 1) or encodes (pass 2) the instruction of the statement whose
// first field is `f` (its word after the label, else the field); 0 when the
// word is no mnemonic of the profile.
int domach(const FirstField& f);
// Encodes the instruction whose two profile words are `fmt` and whose
// mnemonic word is at `word`.
void domac2(const std::uint16_t* fmt, char* word);
// Emits the low `sz` bytes of `value`, low byte first, as absolute bytes:
// listed, counted in `loc`, written as object bytes.
void genabs(std::int32_t value, int sz);
// Emits `value` as relocatable 16-bit words (one for `sz` 2, two for 4):
// listed with the relocation mark, counted in `loc`, written as object words.
void genrel(std::int32_t value, int sz);
// `count` absolute zero bytes (a reservation in pass 2), as `count` calls of
// genabs(0, 1) would emit them; without a listing in one go.
void genzeros(std::uint32_t count);
// One data item of `sz` bytes with the value `v`: emitted through genabs in
// pass 2, "$" moving past it; counted in pass 1.
void gendata(std::int32_t v, int sz);

#endif
