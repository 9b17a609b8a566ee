// The object file: the name and size records, the code stream of pass 2, the
// entry and external records of the symbol table, the end record.
//
// Every byte goes to the descriptor rel_handle, gathered in a buffer that is
// written out when it is full and by object_flush(). A byte that does not
// reach the file gets the message "\n\a! Write Error in Object File\n" on
// stdlst and sets outrel_failed. The writers of multi-byte items stop at the
// first byte that fails; since the bytes are written later than the items are
// made, each buffered byte remembers which earlier byte it depends on, and is
// dropped without a message when that one did not reach the file.
#include "object.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "dosfs.h"
#include "driver.h"
#include "encode.h"
#include "listing.h"
#include "statements.h"
#include "symbols.h"

char symbol[49];
int outrel_failed;

namespace {

constexpr const char* WRITE_ERROR = "\n\a! Write Error in Object File\n";
constexpr std::size_t BUF_SIZE = 64 * 1024;

// gate[i]: 0 when byte i is written unconditionally, else the distance back
// to the byte whose success it needs (1 or 2; it may lie in the part of the
// buffer written before).
std::uint8_t buf[BUF_SIZE];
std::uint8_t gate[BUF_SIZE];
std::size_t nbuf;

// Outcome of a byte: written, failed (reported), or dropped (its gate did
// not succeed). The outcome of the last two bytes of the previous write-out
// is kept for the gates that reach back into it.
enum : std::uint8_t { OK = 0, NOT_WRITTEN = 1 };
std::uint8_t state[BUF_SIZE];
std::uint8_t prev_state[2] = {OK, OK};  // [0]: last byte, [1]: the one before

std::uint8_t state_of(std::size_t i, int back) {
    if (i >= (std::size_t)back) return state[i - back];
    std::size_t before = (std::size_t)back - i;  // 1 or 2 bytes before this buffer
    return prev_state[before - 1];
}

void report_failure() {
    std::fputs(WRITE_ERROR, stdlst ? stdlst : stdout);
    outrel_failed = 1;
}

// Writes the buffer to rel_handle; returns 0 when a byte failed.
int write_out() {
    bool all_ok = true;
    std::size_t pos = 0;
    while (pos < nbuf) {
        if (gate[pos] && state_of(pos, gate[pos]) != OK) {
            state[pos++] = NOT_WRITTEN;
            continue;
        }
        // A run of bytes whose gates lie inside the run or succeeded already.
        std::size_t end = pos + 1;
        while (end < nbuf) {
            bool before_run = (std::ptrdiff_t)end - gate[end] < (std::ptrdiff_t)pos;
            if (gate[end] && before_run && state_of(end, gate[end]) != OK) break;
            ++end;
        }
        ssize_t w = -1;
        if (rel_handle >= 0) {
            w = ::write(rel_handle, buf + pos, end - pos);
            if (w < 0 && errno == EINTR) continue;
        }
        if (w > 0) {
            std::memset(state + pos, OK, (std::size_t)w);
            pos += (std::size_t)w;
            continue;
        }
        state[pos++] = NOT_WRITTEN;
        report_failure();
        all_ok = false;
    }
    if (nbuf >= 2) {
        prev_state[0] = state[nbuf - 1];
        prev_state[1] = state[nbuf - 2];
    } else if (nbuf == 1) {
        prev_state[1] = prev_state[0];
        prev_state[0] = state[0];
    }
    nbuf = 0;
    return all_ok ? 1 : 0;
}

// Queues one byte that needs the byte `back` places before it (0: none).
void queue(int byte, int back) {
    if (nbuf == BUF_SIZE) write_out();
    buf[nbuf] = (std::uint8_t)byte;
    gate[nbuf] = (std::uint8_t)back;
    ++nbuf;
}

// A name record: the length byte L = n + extra and the first n (at most 8)
// characters of `symbol`. With `gated` the record follows a 16-bit value
// field and is written only when that field was.
void name_record(int extra, bool gated) {
    std::size_t n = strnlen(symbol, sizeof symbol);
    if (n > 8) n = 8;
    queue((int)(n + extra), gated ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
        // The length byte's outcome is not looked at: the first character
        // needs only what the length byte needed.
        int back = i == 0 ? (gated ? 2 : 0) : 1;
        queue((unsigned char)symbol[i], back);
    }
}

void field16() {
    std::uint32_t v = (std::uint32_t)field;
    queue((int)(v & 0xFF), 0);
    queue((int)(v >> 8 & 0xFF), 1);
}

}  // namespace

int putbits(int fld, int /*n*/) {
    queue(fld & 0xFF, 0);
    return 1;
}

void putzeros(std::uint32_t n) {
    while (n > 0) {
        if (nbuf == BUF_SIZE) write_out();
        std::size_t k = BUF_SIZE - nbuf;
        if (k > n) k = n;
        std::memset(buf + nbuf, 0, k);
        std::memset(gate + nbuf, 0, k);
        nbuf += k;
        n -= (std::uint32_t)k;
    }
}

int putfld() {
    field16();
    return 1;
}

int putfld32() {
    std::uint32_t v = (std::uint32_t)field;
    queue((int)(v & 0xFF), 0);
    for (int b = 1; b < 4; ++b) queue((int)(v >> (8 * b) & 0xFF), 1);
    return 1;
}

int putsym() {
    name_record(2, false);
    return 1;
}

int putprogname() {
    name_record(4, false);
    return 1;
}

int putrel() {
    switch (item) {
    case 0:
        return putbits(field & 0xFF, 8);
    case 1: case 2: case 3:
    case 12: case 13: case 14: case 15: case 16:
    case 18:
        return putfld();
    case 4: case 5: case 7: case 8:
        return putsym();
    case 6:
        return putprogname();
    case 9: case 10: case 11:
        // The name follows only when the value got out.
        field16();
        name_record(4, true);
        return 1;
    case 17:
        return putfld32();
    case 19:
        return 1;
    default:
        return 0;
    }
}

void putname() {
    // The base name: after the last directory separator.
    const char* base = dos::base_name(objfn);
    std::size_t n = 0;
    while (n < 8 && base[n] && base[n] != '.') {
        symbol[n] = base[n];
        ++n;
    }
    symbol[n] = '\0';
    item = 6;
    putrel();
    // The symbols of pass 1 go to disk now, so that a symbol file that cannot
    // be written stops the run before pass 2 rather than after it.
    symbols_flush();
}

void putent() {}

void putsz() {
    field = loc;
    item = 17;
    putrel();
}

void putex(const unsigned char* cp, int i) {
    item = i;
    field = getint(cp + SYM_VALUE_AT);
    std::memcpy(symbol, cp, 9);
    symbol[9] = '\0';
    putrel();
}

void putexs() {
    symbols_flush();  // the file is complete before its records are listed
    ccnt = 0;
    if (list) {
        if (!begpage()) {
            std::fputs("\n", stdlst);
            ++lline;
        }
    }
    for (int k = 0; k < stn; ++k) {
        const std::uint8_t* cp = sym_record(k);
        if (!cp) break;
        if (list) show(cp);
        int flags = cp[SYM_FLAGS_AT] | cp[SYM_FLAGS_AT + 1] << 8;
        if (flags & SYM_EXTERNAL) putex(cp, 10);
        if (flags & SYM_ENTRY) putex(cp, 11);
    }
    std::fputs("\n", stdlst);
}

void putend() {
    field = endv;
    item = 18;
    putrel();
    item = 19;
    putrel();
}

int object_flush() { return write_out(); }

void object_reset() {
    outrel_failed = 0;
    nbuf = 0;
    prev_state[0] = prev_state[1] = OK;
    std::memset(symbol, 0, sizeof symbol);
}
