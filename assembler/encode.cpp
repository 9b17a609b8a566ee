// Machine instructions: sized in pass 1 from the profile's numbers, encoded in
// pass 2 operand by operand; emit_item, which places a data item in either
// pass; and the two emitters through which every byte of code and data
// leaves: genabs (absolute bytes) and genrel (relocatable 16-bit words).
#include "encode.h"

#include "diagnostics.h"
#include "expr.h"
#include "listing.h"
#include "numbers.h"
#include "object.h"
#include "profile.h"
#include "scanner.h"
#include "state.h"

namespace {

// The low `size` bytes of `value` in the reverse order, so that emitting
// them low byte first places the original high byte first.
std::int32_t reversed(std::int32_t value, int size) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    std::uint32_t r = 0;
    for (int i = 0; i < size; ++i, v >>= 8)
        r = (r << 8) | (v & 0xFF);
    return static_cast<std::int32_t>(r);
}

}  // namespace

bool room_for(std::int64_t n) {
    if (static_cast<std::int64_t>(loc) + n <= LOC_MAX) return true;
    rngerr();
    return false;
}

int domach(const FirstField& f) {
    char* word = f.operation();
    int comma_free = 0;
    const std::uint16_t* fmt = find(word, &comma_free);
    if (!fmt) return 0;
    // The whole length that pass 1 counts, also where pass 2 emits less.
    if (!room_for((fmt[0] & 0x0F) + 1)) return 1;
    if (pass == 1) {
        loc = add32(loc, (fmt[0] & 0x0F) + 1);
        iloc = loc;
    } else {
        // The operands follow the word and its blanks, and a comma: skip(2,
        // word), which steps over a comma-free mnemonic's known length at once.
        domac2(fmt, comma_free ? skip(1, word + comma_free) : skip(2, word));
    }
    return 1;
}

void domac2(const std::uint16_t* fmt, char* operands) {
    int n = fmt[0] & 0x0F;            // operand bytes still to emit
    bool rel = (fmt[0] & 0x80) != 0;  // kind-2 operands are PC-relative
    // Words and longs high byte first; the operand of a short branch, a
    // displacement from the end of the instruction (-1: none).
    bool high_first = (fmt[2] & FLAG_HIGH_FIRST) != 0;
    int branch = (fmt[2] & FLAG_SHORT_BRANCH) ? last_byte_operand(fmt[0]) : -1;
    std::uint32_t end = (std::uint32_t)loc + (std::uint32_t)n + 1u;
    // The operand kinds, taken two bits at a time by arithmetic shifts, so
    // that kinds past the fourth repeat bit 15.
    std::int16_t kinds = (std::int16_t)((std::int16_t)fmt[0] >> 8);
    iloc = loc;
    ep = operands;
    int kind = kinds & 3;
    kinds = (std::int16_t)(kinds >> 2);

    genabs(fmt[1], 1);

    for (int index = 0; n-- > 0; ++index) {
        std::int32_t v = 0;
        std::int16_t type = 0;
        expr(&v, &type);
        // Byte b of the operand as it is written: from the low end, or with
        // high_first from the high end of its `size` bytes.
        auto byte_of = [&](int b, int size) {
            int shift = 8 * (high_first ? size - 1 - b : b);
            return (std::int32_t)((std::uint32_t)v >> shift);
        };
        switch (kind) {
        case 0: break;
        case 1:
            if (index == branch) {
                v = (std::int32_t)((std::uint32_t)v - end);
                if (v < -128 || v > 127) rngerr();
            } else if (v < 0 || v > 255) {
                rngerr();
            }
            genabs(v, 1);
            break;
        case 2:
            if (rel) v = (std::int32_t)((std::uint32_t)v - (std::uint32_t)loc - 2u);
            if (v > 65535 || (v < 0 && !rel)) rngerr();
            genabs(byte_of(0, 2), 1);
            if (--n < 0) return;
            genabs(byte_of(1, 2), 1);
            break;
        case 3:
            genabs(byte_of(0, 4), 1);
            for (int b = 1; b < 4; ++b) {
                if (--n < 0) return;
                genabs(byte_of(b, 4), 1);
            }
            break;
        }
        kind = kinds & 3;
        kinds = (std::int16_t)(kinds >> 2);
    }
}

void genabs(std::int32_t value, int sz) {
    if (list) listbytes(value, sz);  // which lists nothing without -L
    loc = add32(loc, sz);
    putabs(static_cast<std::uint32_t>(value), sz);
}

void genrel(std::int32_t value, int sz) {
    listcode(value, sz, "' ");
    loc = add32(loc, sz);
    iloc = loc;
    for (;;) {
        putrel(OBJ_WORD, value);
        sz -= 2;
        if (sz <= 0) break;
        value = (std::int32_t)(std::int16_t)((std::uint32_t)value >> 16);
    }
}

void genzeros(std::uint32_t count) {
    if (list) {
        for (std::uint32_t i = 0; i < count; ++i)
            genabs(0, 1);
        return;
    }
    loc = add32(loc, static_cast<std::int32_t>(count));
    putzeros(count);
}

void place_counted(std::int64_t n, int size) {
    if (n == 0) return;
    if (static_cast<std::int64_t>(loc) + n * size <= LOC_MAX) {
        loc = add32(loc, static_cast<std::int32_t>(n * size));
        iloc = loc;
        return;
    }
    // One by one: the room check reports each item that does not fit.
    for (std::int64_t i = 0; i < n; ++i)
        emit_other_item(0, VALUE_ABSOLUTE, size, ByteOrder::LOW_FIRST);
}

bool items_gathered(int size) { return size == 1 && !(list && pass == 2); }

void emit_items(const signed char* values, int n, int size, ByteOrder order) {
    // One by one: a run that may not fit, where the room check reports each
    // item that does not.
    if (static_cast<std::int64_t>(loc) + n > LOC_MAX) {
        for (int i = 0; i < n; ++i)
            emit_other_item(values[i], VALUE_ABSOLUTE, size, order);
        return;
    }
    loc = add32(loc, n);
    if (pass != 2) {
        iloc = loc;
        return;
    }
    iloc = add32(iloc, n);
    putbytes(reinterpret_cast<const std::uint8_t*>(values), static_cast<std::size_t>(n));
}

void emit_other_item(std::int32_t value, int type, int size, ByteOrder order) {
    if (!room_for(size)) return;
    if (pass != 2) {
        loc = add32(loc, size);
        iloc = loc;
        return;
    }
    // "$" moves on by the item; genabs leaves it alone, so the common item,
    // absolute and low byte first, ends in genabs.
    if ((type & 3) == VALUE_ABSOLUTE && order == ByteOrder::LOW_FIRST) {
        iloc = add32(iloc, size);
        genabs(value, size);
        return;
    }
    if (order == ByteOrder::HIGH_FIRST) value = reversed(value, size);
    if ((type & 3) == VALUE_ABSOLUTE) {
        genabs(value, size);
    } else if (size > 1 && order == ByteOrder::LOW_FIRST) {
        genrel(value, size);  // which sets "$" to the end of the item first
    } else {
        relerr();
        genabs(value, size);
    }
    iloc = add32(iloc, size);
}
