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

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "dosfs.h"
#include "flatbuffer.h"
#include "nameindex.h"
#include "numbers.h"
#include "scanner.h"
#include "state.h"

std::int32_t lbl_value;
std::uint16_t lbl_flag;
std::int32_t lbl_offset;
int stn;

namespace {

constexpr int NAME_FIELD = 33;
constexpr int CUR_RECORD = 38;  // bytes of the current symbol record
constexpr const char* MSG_FULL = "! Symbol Table Full";
constexpr const char* MSG_CORRUPT = "! Symbol Table Corrupted";

// Write back once this many bytes are owed to the file.
constexpr std::size_t FLUSH_AT = 64 * 1024;
// Dirty records closer than this are written in one piece.
constexpr std::int32_t JOIN_GAP = 32;

// The bytes of the table, which grow by a record at a time to as much as
// INT32_MAX bytes. A small table lies in a FlatBuffer. Once it outgrows
// SMALL, it moves into address space reserved for the largest table and
// offered huge pages: its pages are then taken 2 MiB at a time, rather than
// with a page fault for every 4 KiB, and it is never moved again. (A huge
// page costs more to clear than the few pages of a small program's table.)
// Under a limit on the address space or on data, which the reservation would
// count against in full, and where it is refused, it stays in the
// FlatBuffer, so that such a limit is reached where it always was.
class RecordImage {
public:
    RecordImage() = default;
    RecordImage(const RecordImage&) = delete;
    RecordImage& operator=(const RecordImage&) = delete;
    RecordImage(RecordImage&& other) noexcept { take(other); }
    RecordImage& operator=(RecordImage&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~RecordImage() { release(); }

    std::uint8_t* data() { return base_ ? base_ : flat_.data(); }
    const std::uint8_t* data() const { return base_ ? base_ : flat_.data(); }
    std::size_t size() const { return base_ ? size_ : flat_.size(); }
    // Grows or shrinks to `n` bytes (at most RESERVED); new ones are zeros.
    void resize(std::size_t n) {
        if (!base_ && !refused_ && n > SMALL) {
            reserve();
            if (base_) {
                std::memcpy(base_, flat_.data(), flat_.size());
                size_ = flat_.size();
                flat_ = FlatBuffer<std::uint8_t>();
            }
        }
        if (!base_) {
            flat_.resize(n);
            return;
        }
        if (n > RESERVED) throw std::bad_alloc();
        // Fresh pages read as zeros; bytes given up are cleared for a later
        // growth.
        if (n < size_) std::memset(base_ + n, 0, size_ - n);
        size_ = n;
    }

private:
    static constexpr std::size_t HUGE_PAGE = 2u << 20;
    static constexpr std::size_t SMALL = 256u << 10;
    static constexpr std::size_t RESERVED = (std::size_t{INT32_MAX} + HUGE_PAGE) & ~(HUGE_PAGE - 1);

    static bool unlimited(int resource) {
        struct rlimit r;
        return ::getrlimit(resource, &r) == 0 && r.rlim_cur == RLIM_INFINITY;
    }
    void reserve() {
        refused_ = true;
        if (!unlimited(RLIMIT_AS) || !unlimited(RLIMIT_DATA)) return;
        const std::size_t len = RESERVED + HUGE_PAGE;
        void* p =
            ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return;
        refused_ = false;
        map_ = p;
        map_len_ = len;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
        base_ = reinterpret_cast<std::uint8_t*>((at + HUGE_PAGE - 1) & ~std::uintptr_t{HUGE_PAGE - 1});
#ifdef MADV_HUGEPAGE
        ::madvise(base_, RESERVED, MADV_HUGEPAGE);
#endif
    }
    void release() {
        if (map_) ::munmap(map_, map_len_);
        map_ = nullptr;
        base_ = nullptr;
        size_ = 0;
    }
    void take(RecordImage& other) {
        map_ = other.map_;
        map_len_ = other.map_len_;
        base_ = other.base_;
        size_ = other.size_;
        refused_ = other.refused_;
        flat_ = std::move(other.flat_);
        other.map_ = nullptr;
        other.base_ = nullptr;
        other.size_ = 0;
    }

    void* map_ = nullptr;  // the reservation, when there is one
    std::size_t map_len_ = 0;
    std::uint8_t* base_ = nullptr;  // its first huge page boundary
    std::size_t size_ = 0;
    bool refused_ = false;
    FlatBuffer<std::uint8_t> flat_;
};

struct Table {
    RecordImage img;                  // the file's bytes, record after record
    int fd = -1;                      // the file, open from the first append
    std::size_t disk_len = 0;         // bytes of img appended to the file so far
    std::vector<std::int32_t> dirty;  // records below disk_len changed since written
    FlatBuffer<std::uint8_t> is_dirty;
    std::size_t owed = 0;        // bytes waiting to be written
    bool failed = false;         // a write failed and has been reported
    NameIndex index;             // name (upper-cased without -C) -> record
    int index_mode = -1;         // casesens when the index was built
    std::uint8_t* st = nullptr;  // the current symbol record
};
Table t;

// The SET and EQU names of pass 2, by record number: not met yet, read
// ahead of their first definition (the value read is in `ahead`), or defined.
enum AheadState : std::uint8_t { NOT_MET = 0, READ_AHEAD = 1, DEFINED = 2 };
struct ValueRead {
    std::int32_t value;
    int reloc;
};
struct Ahead {
    std::vector<std::uint8_t> state;
    std::unordered_map<std::int32_t, ValueRead> read;
};
Ahead ahead;

std::uint8_t& ahead_state(std::int32_t k) {
    if ((std::size_t)k >= ahead.state.size()) ahead.state.resize((std::size_t)k + 1 + ahead.state.size() / 2);
    return ahead.state[(std::size_t)k];
}

inline const std::uint8_t* record(std::int32_t k) { return t.img.data() + (std::size_t)k * SYM_RECORD; }

// A byte of a name as its index key holds it: upper-cased unless names are
// compared exactly.
inline char key_char(std::uint8_t c) { return (char)(casesens ? c : ascii_upper(c)); }

// The index key of a name field: its bytes up to the NUL. Returns the key's
// length.
std::size_t key_of(const std::uint8_t* name, char* key) {
    std::size_t n = 0;
    for (; n < (std::size_t)NAME_FIELD && name[n]; ++n)
        key[n] = key_char(name[n]);
    return n;
}

// Enters record k unless an earlier record has its name.
void enter(std::int32_t k) {
    char key[NAME_FIELD];
    t.index.add(key, key_of(record(k), key), k);
}

// The index fits the case rule in force: rebuilt when -C changed.
void check_index() {
    if (t.index_mode == casesens) return;
    t.index.clear();
    for (std::int32_t k = 0; k < stn; ++k)
        enter(k);
    t.index_mode = casesens;
}

void set_cur(std::int32_t value, int flags) {
    if (!t.st) return;
    putint(t.st + SYM_VALUE_AT, value);
    t.st[SYM_FLAGS_AT] = (std::uint8_t)flags;
}

// ---- the file ----

bool write_at(const std::uint8_t* p, std::size_t len, std::size_t off) {
    while (len > 0) {
        ssize_t w = ::pwrite(t.fd, p, len, (off_t)off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        len -= (std::size_t)w;
        off += (std::size_t)w;
    }
    return true;
}

// Puts the list of changed records in order. The marks in is_dirty, read
// from the first changed record to the last, are that list in order; where
// the records between them are few enough, they are read eight at a time
// instead of sorting the list.
void sort_dirty() {
    const auto range = std::minmax_element(t.dirty.begin(), t.dirty.end());
    const std::size_t first = static_cast<std::size_t>(*range.first);
    const std::size_t last = static_cast<std::size_t>(*range.second);
    if ((last - first) / 64 > t.dirty.size()) {
        std::sort(t.dirty.begin(), t.dirty.end());
        return;
    }
    std::size_t n = 0;
    std::size_t k = first;
    for (; k + 8 <= last + 1; k += 8) {
        std::uint64_t marks;
        std::memcpy(&marks, &t.is_dirty[k], sizeof marks);
        if (marks == 0) continue;
        for (std::size_t j = 0; j < 8; ++j)
            if (t.is_dirty[k + j]) t.dirty[n++] = static_cast<std::int32_t>(k + j);
    }
    for (; k <= last; ++k)
        if (t.is_dirty[k]) t.dirty[n++] = static_cast<std::int32_t>(k);
}

// Writes every change still owed to the file; the fatal message when a write
// fails, else nullptr.
const char* write_back() {
    if (t.failed || t.fd < 0) return nullptr;
    if (!t.dirty.empty()) {
        // Pass 2 changes the labels' records mostly in the order of the
        // table, so the list is often in order already.
        if (!std::is_sorted(t.dirty.begin(), t.dirty.end())) sort_dirty();
        std::size_t i = 0;
        while (i < t.dirty.size()) {
            std::int32_t first = t.dirty[i], last = first;
            while (i + 1 < t.dirty.size() && t.dirty[i + 1] - last <= JOIN_GAP)
                last = t.dirty[++i];
            ++i;
            std::size_t from = (std::size_t)first * SYM_RECORD;
            std::size_t to = std::min((std::size_t)(last + 1) * SYM_RECORD, t.disk_len);
            if (!write_at(t.img.data() + from, to - from, from)) return MSG_CORRUPT;
        }
        for (std::int32_t k : t.dirty)
            t.is_dirty[k] = 0;
        t.dirty.clear();
    }
    if (t.disk_len < t.img.size()) {
        if (!write_at(t.img.data() + t.disk_len, t.img.size() - t.disk_len, t.disk_len)) return MSG_FULL;
        t.disk_len = t.img.size();
    }
    t.owed = 0;
    return nullptr;
}

void write_back_or_stop() {
    if (const char* msg = write_back()) {
        t.failed = true;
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
    if ((std::size_t)k * SYM_RECORD >= t.disk_len) return;  // still to be appended
    if (t.is_dirty[k]) return;
    t.is_dirty[k] = 1;
    t.dirty.push_back(k);
    t.owed += SYM_RECORD;
}

// The record k as the result of a lookup.
int take_record(std::int32_t k) {
    const std::uint8_t* r = record(k);
    lbl_value = rec_value(r);
    lbl_flag = (std::uint16_t)rec_flags(r);
    lbl_offset = k * SYM_RECORD;
    set_cur(lbl_value, lbl_flag);
    return 1;
}

// stkey is the index key of its name: its letters were folded as the index
// folds them. (It is the key of stsym's name as long as the scanner wrote
// both.)
inline bool key_usable() { return stkey.folded == !casesens; }

inline std::uint32_t key_hash() { return NameIndex::hash(stkey.text, stkey.len); }

// Appends a record, its bytes still to be written (addsym fills the name,
// then calls record_made); lbl_offset gets its offset.
std::uint8_t* new_record() {
    if (t.fd < 0) {
        t.fd = dos::create(SYMFILE);
        if (t.fd < 0) error(MSG_FULL);
    }
    if (t.img.size() + SYM_RECORD > (std::size_t)INT32_MAX) error(MSG_FULL);
    check_index();
    std::size_t at = t.img.size();
    t.img.resize(at + SYM_RECORD);
    t.is_dirty.push_back(0);
    lbl_offset = (std::int32_t)at;
    return t.img.data() + at;  // zero bytes
}

std::int32_t record_made() {
    t.owed += SYM_RECORD;
    if (t.owed >= FLUSH_AT) write_back_or_stop();
    return lbl_offset;
}

}  // namespace

bool symbols_alloc() {
    std::free(t.st);
    t.st = static_cast<std::uint8_t*>(std::calloc(1, CUR_RECORD));
    return t.st != nullptr;
}

int stfind() {
    // The key of stsym's name field (key_of of name_field), made straight
    // from stsym.
    check_index();
    char key[NAME_FIELD];
    std::size_t len = 0;
    for (; len < NAME_FIELD - 1; ++len) {
        std::uint8_t c = (std::uint8_t)(stsym[len] & 0xFF);
        if (c == 0) break;
        key[len] = key_char(c);
    }
    std::int32_t k = t.index.find(key, len);
    return k < 0 ? 0 : take_record(k);
}

int stfind_scanned() {
    if (!key_usable()) return stfind();
    check_index();
    std::int32_t k = t.index.find_hashed(stkey.text, stkey.len, key_hash());
    return k < 0 ? 0 : take_record(k);
}

int stfind_at(std::int32_t offset) {
    if (offset >= 0 && offset % SYM_RECORD == 0 && (std::size_t)offset + SYM_RECORD <= t.img.size()) {
        // The record holds exactly the name scanned, and was the first of
        // its name when it was met before: a lookup would find it.
        const std::uint8_t* r = t.img.data() + offset;
        bool same;
        if (key_usable()) {
            same = std::memcmp(r, stkey.text, stkey.len) == 0 && r[stkey.len] == 0;
        } else {
            std::uint8_t name[NAME_FIELD];
            name_field(name);
            same = std::memcmp(r, name, NAME_FIELD) == 0;
        }
        if (same) return take_record(offset / SYM_RECORD);
    }
    return stfind_scanned();
}

std::int32_t addsym() {
    std::uint8_t* r = new_record();
    name_field(r);
    enter(stn++);
    return record_made();
}

std::int32_t addsym_scanned() {
    if (!key_usable()) return addsym();
    std::uint8_t* r = new_record();
    std::memcpy(r, stkey.text, stkey.len);
    t.index.add_hashed(stkey.text, stkey.len, key_hash(), stn++);
    return record_made();
}

int stupdate(std::int32_t offset, std::int32_t value, std::uint16_t flags) {
    // The record must exist in the file: an offset outside the table means
    // the table is not what its users believe.
    if (t.fd < 0 || offset < 0 || (std::size_t)offset + SYM_RECORD > t.img.size()) error(MSG_CORRUPT);
    lbl_value = value;
    lbl_flag = flags;
    std::uint8_t* r = t.img.data() + offset + SYM_VALUE_AT;
    putint(r, value);
    r[4] = (std::uint8_t)(flags & 0xFF);
    r[5] = (std::uint8_t)(flags >> 8);
    std::int32_t k = offset / SYM_RECORD;
    mark_dirty(k);
    if ((offset + SYM_RECORD - 1) / SYM_RECORD != k) mark_dirty(k + 1);
    set_cur(value, flags);
    if (t.owed >= FLUSH_AT) write_back_or_stop();
    return 1;
}

std::int32_t cur_value() { return t.st ? getint(t.st + SYM_VALUE_AT) : 0; }

int cur_flags() { return t.st ? t.st[SYM_FLAGS_AT] : 0; }

const std::uint8_t* sym_record(int k) {
    if (k < 0 || k >= stn) return nullptr;
    return record(k);
}

void symbols_flush() { write_back_or_stop(); }

void note_value_read(std::int32_t offset, std::int32_t value, int reloc) {
    std::int32_t k = offset / SYM_RECORD;
    if ((std::size_t)k < ahead.state.size() && ahead.state[(std::size_t)k] != NOT_MET) return;
    ahead_state(k) = READ_AHEAD;
    ahead.read[k] = ValueRead{value, reloc};
}

bool value_defined(std::int32_t offset, std::int32_t value, int reloc) {
    std::int32_t k = offset / SYM_RECORD;
    std::uint8_t& state = ahead_state(k);
    bool same = true;
    if (state == READ_AHEAD) {
        const ValueRead& r = ahead.read[k];
        same = r.value == value && r.reloc == reloc;
        ahead.read.erase(k);
    }
    state = DEFINED;
    return same;
}

void symbols_reset() {
    if (t.fd >= 0) ::close(t.fd);
    std::free(t.st);
    t = Table{};
    ahead = Ahead{};
    lbl_value = 0;
    lbl_flag = 0;
    lbl_offset = 0;
    stn = 0;
}
