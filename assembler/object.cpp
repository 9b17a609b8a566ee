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

#include "digest.h"
#include "dosfs.h"
#include "listing.h"
#include "options.h"
#include "state.h"
#include "symbols.h"

int outrel_failed;

namespace {

constexpr const char* WRITE_ERROR = "\n\a! Write Error in Object File\n";
constexpr std::size_t BUF_SIZE = 64 * 1024;

// Outcome of a byte: written, failed (reported), or dropped (its gate did
// not succeed).
enum : std::uint8_t { OK = 0, NOT_WRITTEN = 1 };

// The bytes held for the file. gate[i]: 0 when byte i is written
// unconditionally, else the distance back to the byte whose success it
// needs (1 or 2; it may lie in the part of the buffer written before).
// Only the first `nbuf` elements are in use.
std::uint8_t buf[BUF_SIZE];
std::uint8_t gate[BUF_SIZE];
std::uint8_t state[BUF_SIZE];

struct Held {
    std::size_t nbuf = 0;
    // The outcome of the last two bytes of the previous write-out, for the
    // gates that reach back into it: [0] the last byte, [1] the one before.
    std::uint8_t prev_state[2] = {OK, OK};
    Digest written;  // the bytes that reached the file, in order
};
Held held;

std::uint8_t state_of(std::size_t i, int back) {
    if (i >= (std::size_t)back) return state[i - back];
    std::size_t before = (std::size_t)back - i;  // 1 or 2 bytes before this buffer
    return held.prev_state[before - 1];
}

void report_failure() {
    if (stdlst.stream())
        stdlst.puts(WRITE_ERROR);
    else
        std::fputs(WRITE_ERROR, stdout);
    outrel_failed = 1;
}

// Writes the buffer to rel_handle; returns 0 when a byte failed.
int write_out() {
    const std::size_t nbuf = held.nbuf;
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
            // Eight bytes at a time while they need no byte before them
            // (code and data bytes).
            std::uint64_t gates;
            if (end + 8 <= nbuf && (std::memcpy(&gates, gate + end, 8), gates == 0)) {
                end += 8;
                continue;
            }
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
            held.written.add(buf + pos, (std::size_t)w);
            std::memset(state + pos, OK, (std::size_t)w);
            pos += (std::size_t)w;
            continue;
        }
        state[pos++] = NOT_WRITTEN;
        report_failure();
        all_ok = false;
    }
    if (nbuf >= 2) {
        held.prev_state[0] = state[nbuf - 1];
        held.prev_state[1] = state[nbuf - 2];
    } else if (nbuf == 1) {
        held.prev_state[1] = held.prev_state[0];
        held.prev_state[0] = state[0];
    }
    held.nbuf = 0;
    return all_ok ? 1 : 0;
}

// Queues one byte that needs the byte `back` places before it (0: none).
void queue(int byte, int back) {
    if (held.nbuf == BUF_SIZE) write_out();
    buf[held.nbuf] = (std::uint8_t)byte;
    gate[held.nbuf] = (std::uint8_t)back;
    ++held.nbuf;
}

// A name record: the length byte L = n + extra and the first n (at most 8)
// characters of `name`. With `gated` the record follows a 16-bit value
// field and is written only when that field was.
void name_record(const char* name, int extra, bool gated) {
    std::size_t n = strnlen(name, 8);
    queue((int)(n + extra), gated ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
        // The length byte's outcome is not looked at: the first character
        // needs only what the length byte needed.
        int back = i == 0 ? (gated ? 2 : 0) : 1;
        queue((unsigned char)name[i], back);
    }
}

// The low 16 bits of `value`, the high byte only when the low one got out.
void field16(std::int32_t value) {
    std::uint32_t v = (std::uint32_t)value;
    queue((int)(v & 0xFF), 0);
    queue((int)(v >> 8 & 0xFF), 1);
}

// 32 bits, each byte only when the one before got out.
void field32(std::int32_t value) {
    std::uint32_t v = (std::uint32_t)value;
    queue((int)(v & 0xFF), 0);
    for (int b = 1; b < 4; ++b)
        queue((int)(v >> (8 * b) & 0xFF), 1);
}

}  // namespace

void putzeros(std::uint32_t n) {
    while (n > 0) {
        if (held.nbuf == BUF_SIZE) write_out();
        std::size_t k = BUF_SIZE - held.nbuf;
        if (k > n) k = n;
        std::memset(buf + held.nbuf, 0, k);
        std::memset(gate + held.nbuf, 0, k);
        held.nbuf += k;
        n -= (std::uint32_t)k;
    }
}

namespace {

// putbytes() in pieces up to where the buffer fills; kept out of putbytes(),
// so that its common case needs no registers saved.
[[gnu::noinline]] void putbytes_pieces(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        if (held.nbuf == BUF_SIZE) write_out();
        std::size_t k = BUF_SIZE - held.nbuf;
        if (k > n) k = n;
        std::memcpy(buf + held.nbuf, bytes, k);
        std::memset(gate + held.nbuf, 0, k);
        held.nbuf += k;
        bytes += k;
        n -= k;
    }
}

}  // namespace

void putbytes(const std::uint8_t* bytes, std::size_t n) {
    constexpr std::size_t SHORT = 16;
    if (n > SHORT || held.nbuf + SHORT > BUF_SIZE) {
        putbytes_pieces(bytes, n);
        return;
    }
    // A short run (a string's characters): its gates are cleared sixteen at
    // a time, those past the run not being in use; its bytes are copied as
    // two pieces that meet or overlap (only the run's bytes are read), so
    // that the copy needs no loop over the bytes.
    std::uint8_t* const to = buf + held.nbuf;
    std::memset(gate + held.nbuf, 0, SHORT);
    if (n >= 8) {
        std::memcpy(to, bytes, 8);
        std::memcpy(to + n - 8, bytes + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, bytes, 4);
        std::memcpy(to + n - 4, bytes + n - 4, 4);
    } else if (n > 0) {
        to[0] = bytes[0];
        to[n / 2] = bytes[n / 2];
        to[n - 1] = bytes[n - 1];
    }
    held.nbuf += n;
}

namespace {

// putabs() byte by byte, where the buffer may fill on the way; kept out of
// putabs(), so that its common case needs no registers saved.
[[gnu::noinline]] void putabs_bytes(std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i, value >>= 8)
        queue(static_cast<int>(value & 0xFF), 0);
}

}  // namespace

void putabs(std::uint32_t value, int n) {
    std::size_t at = held.nbuf;
    if (static_cast<unsigned>(n) > 4 || at + 4 > BUF_SIZE) {
        putabs_bytes(value, n);
        return;
    }
    // Four bytes are stored whatever `n` is (those past it are not in use),
    // so that the stores need no loop. The buffer is written out when a
    // byte finds it full, as queue() does.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    std::memcpy(buf + at, bytes, 4);
    std::memset(gate + at, 0, 4);
    held.nbuf = at + static_cast<std::size_t>(n);
}

int putrel(int item, std::int32_t value, const char* name) {
    switch (item) {
    case OBJ_BYTE: queue(value & 0xFF, 0); return 1;
    case OBJ_WORD:
    case OBJ_START: field16(value); return 1;
    case OBJ_PROGNAME: name_record(name, 4, false); return 1;
    case OBJ_EXTERNAL:
    case OBJ_ENTRY:
        // The name follows only when the value got out.
        field16(value);
        name_record(name, 4, true);
        return 1;
    case OBJ_SIZE: field32(value); return 1;
    case OBJ_END: return 1;
    default: return 0;
    }
}

void putname() {
    // The base name: after the last directory separator, up to its '.'.
    const char* base = dos::base_name(objfn);
    char name[9];
    std::size_t n = 0;
    while (n < 8 && base[n] && base[n] != '.') {
        name[n] = base[n];
        ++n;
    }
    name[n] = '\0';
    putrel(OBJ_PROGNAME, 0, name);
    // The symbols of pass 1 go to disk now, so that a symbol file that cannot
    // be written stops the run before pass 2 rather than after it.
    symbols_flush();
}

void putsz() { putrel(OBJ_SIZE, loc); }

void putex(const unsigned char* cp, int i) {
    char name[10];
    std::memcpy(name, cp, 9);
    name[9] = '\0';
    putrel(i, rec_value(cp), name);
}

void putexs() {
    symbols_flush();  // the file is complete before its records are listed
    begsymbols();
    for (int k = 0; k < stn; ++k) {
        const std::uint8_t* cp = sym_record(k);
        if (!cp) break;
        if (list) show(cp);
        int flags = rec_flags(cp);
        if (flags & SYM_EXTERNAL) putex(cp, OBJ_EXTERNAL);
        if (flags & SYM_ENTRY) putex(cp, OBJ_ENTRY);
    }
    // The line feed after the symbol table, which a quiet run leaves out of
    // the console.
    if (list || !options().quiet) stdlst.puts("\n");
}

void putend(std::uint16_t address) {
    putrel(OBJ_START, address);
    putrel(OBJ_END, 0);
}

int object_flush() { return write_out(); }

const Digest& object_written() { return held.written; }

void object_reset() {
    outrel_failed = 0;
    held = Held{};
}
