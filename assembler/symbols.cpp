// The symbol table, kept in the file keldsym.sym: a plain sequence of 39-byte
// records (name 33 bytes, value 32 bits, flags 16 bits, all little-endian) in
// the order in which the symbols were created.
//
// The file is the record of the table, but it is not read back for lookups:
// the table's bytes are held in memory, with a hash index from name to record
// (the first record of a name wins, names compare without regard to case
// unless -C was given). Appends and updates change the bytes in memory and
// are written back to the file in batches: whenever enough is owed, before
// the file is read back after pass 2, and on every exit (symbols_flush). A
// write that fails ends the run like an open that fails: "! Symbol Table
// Full" for new records, "! Symbol Table Corrupted" for updates.
#include "symbols.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "diagnostics.h"
#include "dosfs.h"
#include "driver.h"
#include "numbers.h"
#include "scanner.h"

std::uint8_t* stptr;
std::int32_t lbl_value;
std::uint16_t lbl_flag;
std::int32_t lbl_offset;
std::int32_t lbl_offset1;
int stn;

namespace {

constexpr int NAME_FIELD = 33;
constexpr const char* MSG_FULL = "! Symbol Table Full";
constexpr const char* MSG_CORRUPT = "! Symbol Table Corrupted";

// Write back once this many bytes are owed to the file.
constexpr std::size_t FLUSH_AT = 64 * 1024;
// Dirty records closer than this are written in one piece.
constexpr std::int32_t JOIN_GAP = 32;

std::vector<std::uint8_t> img;    // the file's bytes, record after record
int fd = -1;                      // the file, open from the first append
std::size_t disk_len;             // bytes of img appended to the file so far
std::vector<std::int32_t> dirty;  // records below disk_len changed since written
std::vector<std::uint8_t> is_dirty;
std::size_t owed;                 // bytes waiting to be written
bool failed;                      // a write failed and has been reported

// ---- the index: open addressing, slot -> record number + 1 and its hash ----

struct Slot {
    std::int32_t rec;  // record number + 1; 0 for an empty slot
    std::uint32_t hash;
};
std::vector<Slot> slots;
std::size_t used;
int index_mode = -1;  // casesens when the index was built

std::uint32_t name_hash(const std::uint8_t* s, bool exact) {
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < NAME_FIELD && s[i]; ++i)
        h = (h ^ (std::uint32_t)(exact ? s[i] : ascii_upper(s[i]))) * 16777619u;
    return h;
}

bool same_name(const std::uint8_t* a, const std::uint8_t* b, bool exact) {
    for (int i = 0; i < NAME_FIELD; ++i) {
        int x = a[i], y = b[i];
        if (!exact) {
            x = ascii_upper(x);
            y = ascii_upper(y);
        }
        if (x != y) return false;
        if (x == 0) return true;
    }
    return true;
}

inline const std::uint8_t* record(std::int32_t k) { return img.data() + (std::size_t)k * SYM_RECORD; }

// The first record named `name`, or -1.
std::int32_t probe(const std::uint8_t* name, bool exact) {
    if (slots.empty()) return -1;
    std::size_t mask = slots.size() - 1;
    std::uint32_t hash = name_hash(name, exact);
    for (std::size_t h = hash & mask; slots[h].rec != 0; h = (h + 1) & mask) {
        std::int32_t k = slots[h].rec - 1;
        if (slots[h].hash == hash && same_name(record(k), name, exact)) return k;
    }
    return -1;
}

// Enters record k unless an earlier record has its name.
void enter(std::int32_t k, bool exact) {
    if ((used + 1) * 2 > slots.size()) {
        std::size_t n = slots.empty() ? 1024 : slots.size() * 2;
        slots.assign(n, Slot{0, 0});
        used = 0;
        for (std::int32_t j = 0; j < k; ++j) enter(j, exact);
    }
    std::size_t mask = slots.size() - 1;
    const std::uint8_t* name = record(k);
    std::uint32_t hash = name_hash(name, exact);
    std::size_t h = hash & mask;
    for (; slots[h].rec != 0; h = (h + 1) & mask)
        if (slots[h].hash == hash && same_name(record(slots[h].rec - 1), name, exact)) return;
    slots[h] = Slot{k + 1, hash};
    ++used;
}

void rebuild_index() {
    bool exact = casesens != 0;
    slots.clear();
    used = 0;
    for (std::int32_t k = 0; k < stn; ++k) enter(k, exact);
    index_mode = casesens;
}

inline bool exact_names() {
    if (index_mode != casesens) rebuild_index();
    return casesens != 0;
}

// ---- the file ----

bool write_at(const std::uint8_t* p, std::size_t len, std::size_t off) {
    while (len > 0) {
        ssize_t w = ::pwrite(fd, p, len, (off_t)off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        len -= (std::size_t)w;
        off += (std::size_t)w;
    }
    return true;
}

// Writes every change still owed to the file; the fatal message when a write
// fails, else nullptr.
const char* write_back() {
    if (failed || fd < 0) return nullptr;
    if (!dirty.empty()) {
        std::sort(dirty.begin(), dirty.end());
        std::size_t i = 0;
        while (i < dirty.size()) {
            std::int32_t first = dirty[i], last = first;
            while (i + 1 < dirty.size() && dirty[i + 1] - last <= JOIN_GAP) last = dirty[++i];
            ++i;
            std::size_t from = (std::size_t)first * SYM_RECORD;
            std::size_t to = std::min((std::size_t)(last + 1) * SYM_RECORD, disk_len);
            if (!write_at(img.data() + from, to - from, from)) return MSG_CORRUPT;
        }
        for (std::int32_t k : dirty) is_dirty[k] = 0;
        dirty.clear();
    }
    if (disk_len < img.size()) {
        if (!write_at(img.data() + disk_len, img.size() - disk_len, disk_len)) return MSG_FULL;
        disk_len = img.size();
    }
    owed = 0;
    return nullptr;
}

void write_back_or_stop() {
    if (const char* msg = write_back()) {
        failed = true;
        error(msg);
    }
}

// The name in stsym as a zero-filled 33-byte name field.
void name_field(std::uint8_t* out) {
    std::memset(out, 0, NAME_FIELD);
    for (int i = 0; i < NAME_FIELD - 1; ++i) {
        std::uint8_t c = (std::uint8_t)(stsym[i] & 0xFF);
        if (c == 0) break;
        out[i] = c;
    }
}

void mark_dirty(std::int32_t k) {
    if ((std::size_t)k * SYM_RECORD >= disk_len) return;  // still to be appended
    if (is_dirty[k]) return;
    is_dirty[k] = 1;
    dirty.push_back(k);
    owed += SYM_RECORD;
}

}  // namespace

int stfind() {
    stptr = st;
    std::uint8_t name[NAME_FIELD];
    name_field(name);
    std::int32_t k = probe(name, exact_names());
    if (k < 0) return 0;
    const std::uint8_t* r = record(k);
    lbl_value = getint(r + SYM_VALUE_AT);
    lbl_flag = (std::uint16_t)(r[SYM_FLAGS_AT] | r[SYM_FLAGS_AT + 1] << 8);
    lbl_offset = k * SYM_RECORD;
    set_cur(lbl_value, lbl_flag);
    return 1;
}

void addsym() {
    if (fd < 0) {
        fd = dos::create(SYMFILE);
        if (fd < 0) error(MSG_FULL);
    }
    if (img.size() + SYM_RECORD > (std::size_t)INT32_MAX) error(MSG_FULL);
    std::size_t at = img.size();
    img.resize(at + SYM_RECORD, 0);
    name_field(img.data() + at);
    is_dirty.push_back(0);
    lbl_offset = (std::int32_t)at;
    std::int32_t k = stn++;
    enter(k, exact_names());
    owed += SYM_RECORD;
    if (owed >= FLUSH_AT) write_back_or_stop();
}

int stupdate() {
    // The record must exist in the file: an offset outside the table means
    // the table is not what its users believe.
    if (fd < 0 || lbl_offset < 0 || (std::size_t)lbl_offset + SYM_RECORD > img.size())
        error(MSG_CORRUPT);
    std::uint8_t* r = img.data() + lbl_offset + SYM_VALUE_AT;
    putint(r, lbl_value);
    r[4] = (std::uint8_t)(lbl_flag & 0xFF);
    r[5] = (std::uint8_t)(lbl_flag >> 8);
    std::int32_t k = lbl_offset / SYM_RECORD;
    mark_dirty(k);
    if ((lbl_offset + SYM_RECORD - 1) / SYM_RECORD != k) mark_dirty(k + 1);
    set_cur(lbl_value, lbl_flag);
    if (owed >= FLUSH_AT) write_back_or_stop();
    return 1;
}

std::int32_t cur_value() { return st ? getint(st + SYM_VALUE_AT) : 0; }

int cur_flags() { return st ? st[SYM_FLAGS_AT] : 0; }

void set_cur(std::int32_t value, int flags) {
    if (!st) return;
    putint(st + SYM_VALUE_AT, value);
    st[SYM_FLAGS_AT] = (std::uint8_t)flags;
}

const std::uint8_t* sym_record(int k) {
    if (k < 0 || k >= stn) return nullptr;
    return record(k);
}

void symbols_flush() { write_back_or_stop(); }

void symbols_reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    img.clear();
    disk_len = 0;
    dirty.clear();
    is_dirty.clear();
    owed = 0;
    failed = false;
    slots.clear();
    used = 0;
    index_mode = -1;
    stptr = nullptr;
    lbl_value = 0;
    lbl_flag = 0;
    lbl_offset = 0;
    lbl_offset1 = 0;
    stn = 0;
}
