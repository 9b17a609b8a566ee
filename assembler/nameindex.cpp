// The name index: FNV-1a hashes, linear probing.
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
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < len; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return h;
}

NameIndex::NameIndex(const NameIndex& other) : entries_(other.entries_), keys_(other.keys_) {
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
      entries_(std::move(other.entries_)),
      keys_(std::move(other.keys_)) {
    other.slots_ = nullptr;
    other.size_ = 0;
    other.entries_.clear();
    other.keys_.clear();
}

NameIndex& NameIndex::operator=(NameIndex&& other) noexcept {
    if (this != &other) {
        release();
        slots_ = other.slots_;
        size_ = other.size_;
        entries_ = std::move(other.entries_);
        keys_ = std::move(other.keys_);
        other.slots_ = nullptr;
        other.size_ = 0;
        other.entries_.clear();
        other.keys_.clear();
    }
    return *this;
}

NameIndex::~NameIndex() { release(); }

void NameIndex::release() {
    std::free(slots_);
    slots_ = nullptr;
    size_ = 0;
}

bool NameIndex::same(const Entry& e, const char* name, std::size_t len) const {
    return e.len == len && std::memcmp(keys_.data() + e.key, name, len) == 0;
}

std::int32_t NameIndex::find(const char* name, std::size_t len) const {
    if (size_ == 0) return -1;
    std::size_t mask = size_ - 1;
    std::uint32_t hash = hash_of(name, len);
    for (std::size_t h = hash & mask; slots_[h].entry != 0; h = (h + 1) & mask) {
        if (slots_[h].hash != hash) continue;
        const Entry& e = entries_[slots_[h].entry - 1];
        if (same(e, name, len)) return e.number;
    }
    return -1;
}

void NameIndex::grow() {
    std::size_t size = size_ ? size_ * 2 : 512;
    Slot* slots = static_cast<Slot*>(allocate_zeroed(size * sizeof(Slot)));
    std::size_t mask = size - 1;
    for (std::size_t i = 0; i < size_; ++i) {
        const Slot& s = slots_[i];
        if (s.entry == 0) continue;
        std::size_t h = s.hash & mask;
        while (slots[h].entry != 0)
            h = (h + 1) & mask;
        slots[h] = s;
    }
    release();
    slots_ = slots;
    size_ = size;
}

bool NameIndex::add(const char* name, std::size_t len, std::int32_t number) {
    if ((entries_.size() + 1) * 4 > size_ * 3) grow();
    std::size_t mask = size_ - 1;
    std::uint32_t hash = hash_of(name, len);
    std::size_t h = hash & mask;
    for (; slots_[h].entry != 0; h = (h + 1) & mask)
        if (slots_[h].hash == hash && same(entries_[slots_[h].entry - 1], name, len)) return false;
    entries_.push_back(
        Entry{number, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(len)});
    slots_[h] = Slot{hash, static_cast<std::uint32_t>(entries_.size())};
    keys_.append(name, len);
    return true;
}

void NameIndex::clear() {
    release();
    entries_.clear();
    keys_.clear();
}
