// Instruction sizing and encoding; the emitter of data items and the two
// byte emitters under it, through which every byte of code and data leaves.
#ifndef ASSEMBLER_ENCODE_H
#define ASSEMBLER_ENCODE_H

#include <cstdint>

#include "numbers.h"
#include "object.h"
#include "state.h"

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
// Encodes the instruction whose profile words (find()) are `fmt` and whose
// operands start at `operands` (after its word, the blanks and a comma).
void domac2(const std::uint16_t* fmt, char* operands);
// The order in which the bytes of a data item are placed.
enum class ByteOrder {
    LOW_FIRST,   // the lowest byte first
    HIGH_FIRST,  // the highest byte first
};
// The relocation class of an absolute value (the low two bits of a value
// type; 1 is relocatable).
constexpr int VALUE_ABSOLUTE = 0;

// The emitter of every data item (a number, an expression, a string's
// character, a byte of BINCLUDE or of a generated text): `size` bytes (1, 2
// or 4) of `value`, whose value type is `type`, placed in `order`. An item
// that would pass LOC_MAX is refused with rngerr, in both passes. Pass 1
// counts it in `loc` and sets "$" (`iloc`) to `loc`; pass 2 emits it and
// moves "$" on by `size`: an absolute value as absolute bytes (genabs), a
// relocatable one of 2 or 4 bytes low byte first as relocatable words
// (genrel); any other relocatable one as absolute bytes with relerr, since
// the object file has no relocatable byte nor high-first word.
inline void emit_item(std::int32_t value, int type, int size, ByteOrder order);
// emit_item() without its inline common case, which it places as well:
// any item.
void emit_other_item(std::int32_t value, int type, int size, ByteOrder order);
// Pass 1: `n` data items of `size` bytes, counted as n calls of emit_item
// would count them.
void place_counted(std::int64_t n, int size);
// True when items of `size` bytes may be gathered for emit_items: bytes
// that no listing shows one by one (a listing writes the statement text
// between the items, and a string's escapes rewrite that text as it goes).
bool items_gathered(int size);
// The `n` absolute items `values[0]` .. `values[n - 1]` (a string's
// characters), of a size that items_gathered() allows, as n calls of
// emit_item would place them: as one run when they fit.
void emit_items(const signed char* values, int n, int size, ByteOrder order);
// Emits the low `sz` bytes of `value`, low byte first, as absolute bytes:
// listed, counted in `loc`, written as object bytes.
void genabs(std::int32_t value, int sz);
// Emits `value` as relocatable 16-bit words (one for `sz` 2, two for 4):
// listed with the relocation mark, counted in `loc`, written as object words.
void genrel(std::int32_t value, int sz);
// `count` absolute zero bytes (a reservation in pass 2), as `count` calls of
// genabs(0, 1) would emit them; without a listing in one go.
void genzeros(std::uint32_t count);

// The common item, absolute and low byte first, in pass 2 without a
// listing, is placed here; any other goes to emit_other_item().
inline void emit_item(std::int32_t value, int type, int size, ByteOrder order) {
    if (pass == 2 && !list && (type & 3) == VALUE_ABSOLUTE && order == ByteOrder::LOW_FIRST &&
        static_cast<std::int64_t>(loc) + size <= LOC_MAX) {
        loc = add32(loc, size);
        iloc = add32(iloc, size);
        putabs(static_cast<std::uint32_t>(value), size);
        return;
    }
    emit_other_item(value, type, size, order);
}

#endif
