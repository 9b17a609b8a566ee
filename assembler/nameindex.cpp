// The name index: linear probing over slots placed by a hash that keeps
// names numbered one after another together.
#include "nameindex.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// A slot table of at least this many bytes is allocated on a 2 MiB boundary
// and offered huge pages: its lookups land at random places, which would
// otherwise each need an entry of the address translation cache.
constexpr std::size_t HUGE_AT = 2u << 20;

// `bytes` of zeros; calloc's fresh pages need no clearing.
void* allocate_zeroed(std::size_t bytes) {
    if (bytes >= HUGE_AT) {
        void* p = std::aligned_alloc(HUGE_AT, (bytes + HUGE_AT - 1) / HUGE_AT * HUGE_AT);
        if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
        std::memset(p, 0, bytes);
        return p;
    }
    void* p = std::calloc(1, bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

std::uint32_t NameIndex::hash_of(const char* name, std::size_t len) {
    // Programs number their labels (L1, L2, ..., LOOP10, LOOP11) and refer
    // mostly to labels near the statement. So a number at the end of a name
    // (up to nine digits) is taken apart: the rest of the name, the count of
    // digits and the number without its low four bits are hashed, and those
    // four bits take the hash's low four bits, so that sixteen names numbered
    // one after another fill one aligned block of sixteen slots, a few cache
    // lines, rather than a line each. The blocks are aligned so that two such
    // runs either share a block or lie apart: runs that started anywhere
    // would overlap and merge into long clusters, which every lookup that
    // lands in one walks through.
    std::size_t stem = len;
    std::uint32_t number = 0;
    for (std::uint32_t scale = 1; stem > 0 && len - stem < 9; scale *= 10) {
        const std::uint32_t d = static_cast<std::uint32_t>(static_cast<unsigned char>(name[stem - 1])) - '0';
        if (d >= 10) break;
        number += d * scale;
        --stem;
    }
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < stem; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    std::uint64_t x = (std::uint64_t{h} << 32 | (number >> 4) << 4 | (len - stem)) * 0x9E3779B97F4A7C15ull;
    const std::uint32_t mixed = static_cast<std::uint32_t>(x >> 32);
    // A name without a number keeps every bit of its hash.
    return stem == len ? mixed : (mixed & ~15u) | (number & 15);
}

std::uint64_t NameIndex::short_tag(const char* name, std::size_t len) {
    std::uint64_t tag = 0;
    std::memcpy(&tag, name, len);
    // The bytes stand in the order of their addresses on any byte order; the
    // length takes the top byte, which no byte of the name then reaches.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    tag >>= 8;
#endif
    return tag | std::uint64_t{len} << 56;
}

std::uint64_t NameIndex::short_tag_of_buffer(const char* name, std::size_t len) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The first eight bytes in one load, those after the name masked off.
    std::uint64_t w;
    std::memcpy(&w, name, sizeof w);
    return (w & ((std::uint64_t{1} << (8 * len)) - 1)) | std::uint64_t{len} << 56;
#else
    return short_tag(name, len);
#endif
}

NameIndex::NameIndex(const NameIndex& other)
    : size_(0), count_(other.count_), entries_(other.entries_), keys_(other.keys_) {
    if (other.size_) {
        slots_ = static_cast<Slot*>(allocate_zeroed(other.size_ * sizeof(Slot)));
        std::memcpy(slots_, other.slots_, other.size_ * sizeof(Slot));
        size_ = other.size_;
    }
}

NameIndex& NameIndex::operator=(const NameIndex& other) {
    if (this != &other) {
        NameIndex copy(other);
        *this = std::move(copy);
    }
    return *this;
}

NameIndex::NameIndex(NameIndex&& other) noexcept
    : slots_(other.slots_),
      size_(other.size_),
      count_(other.count_),
      entries_(std::move(other.entries_)),
      keys_(std::move(other.keys_)) {
    other.slots_ = nullptr;
    other.size_ = 0;
    other.count_ = 0;
}

NameIndex& NameIndex::operator=(NameIndex&& other) noexcept {
    if (this != &other) {
        release();
        slots_ = other.slots_;
        size_ = other.size_;
        count_ = other.count_;
        entries_ = std::move(other.entries_);
        keys_ = std::move(other.keys_);
        other.slots_ = nullptr;
        other.size_ = 0;
        other.count_ = 0;
    }
    return *this;
}

NameIndex::~NameIndex() { release(); }

void NameIndex::release() {
    std::free(slots_);
    slots_ = nullptr;
    size_ = 0;
}

NameIndex::Slot& NameIndex::place(const char* name, std::size_t len, std::uint32_t hash,
                                  std::uint64_t tag) const {
    const std::size_t mask = size_ - 1;
    const bool is_short = len <= SHORT_MAX;
    std::size_t h = hash & mask;
    for (; slots_[h].stored != 0; h = (h + 1) & mask) {
        const Slot& s = slots_[h];
        if (s.hash != hash) continue;
        if (is_short) {
            if (s.tag == tag) break;
        } else if ((s.tag & LONG_NAME) == LONG_NAME) {
            const Entry& e = entries_[static_cast<std::uint32_t>(s.tag)];
            if (e.len == len && std::memcmp(keys_.data() + e.key, name, len) == 0) break;
        }
    }
    return slots_[h];
}

std::int32_t NameIndex::find(const char* name, std::size_t len) const {
    if (size_ == 0) return -1;
    const Slot& s = place(name, len, hash_of(name, len), len <= SHORT_MAX ? short_tag(name, len) : 0);
    return s.stored == 0 ? -1 : static_cast<std::int32_t>(s.stored - 1);
}

std::int32_t NameIndex::find_hashed(const char* name, std::size_t len, std::uint32_t hash) const {
    if (size_ == 0) return -1;
    const Slot& s = place(name, len, hash, len <= SHORT_MAX ? short_tag_of_buffer(name, len) : 0);
    return s.stored == 0 ? -1 : static_cast<std::int32_t>(s.stored - 1);
}

void NameIndex::grow() {
    // The first table is small: a short run holds few names, and clearing
    // a large one would cost it more than doubling a small one does.
    std::size_t size = size_ ? size_ * 2 : 64;
    Slot* slots = static_cast<Slot*>(allocate_zeroed(size * sizeof(Slot)));
    std::size_t mask = size - 1;
    for (std::size_t i = 0; i < size_; ++i) {
        const Slot& s = slots_[i];
        if (s.stored == 0) continue;
        std::size_t h = s.hash & mask;
        while (slots[h].stored != 0)
            h = (h + 1) & mask;
        slots[h] = s;
    }
    release();
    slots_ = slots;
    size_ = size;
}

bool NameIndex::add(const char* name, std::size_t len, std::int32_t number) {
    return add_hashed(name, len, hash_of(name, len), number);
}

bool NameIndex::add_hashed(const char* name, std::size_t len, std::uint32_t hash, std::int32_t number) {
    if ((count_ + 1) * 2 > size_) grow();
    std::uint64_t tag = len <= SHORT_MAX ? short_tag(name, len) : 0;
    Slot& s = place(name, len, hash, tag);
    if (s.stored != 0) return false;
    if (len > SHORT_MAX) {
        tag = LONG_NAME | entries_.size();
        entries_.push_back(Entry{static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(len)});
        keys_.append(name, len);
    }
    s = Slot{tag, hash, static_cast<std::uint32_t>(number) + 1u};
    ++count_;
    return true;
}

void NameIndex::clear() {
    release();
    count_ = 0;
    entries_.clear();
    keys_.clear();
}
