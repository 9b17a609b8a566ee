// The name index: FNV-1a hashes, linear probing.
#include "nameindex.h"

#include <cstring>

std::uint32_t NameIndex::hash_of(const char* name, std::size_t len) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < len; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return h;
}

bool NameIndex::same(const Slot& s, const char* name, std::size_t len) const {
    return s.len == len && std::memcmp(keys_.data() + s.key, name, len) == 0;
}

std::int32_t NameIndex::find(const char* name, std::size_t len) const {
    if (slots_.empty()) return -1;
    std::size_t mask = slots_.size() - 1;
    std::uint32_t hash = hash_of(name, len);
    for (std::size_t h = hash & mask; slots_[h].number >= 0; h = (h + 1) & mask)
        if (slots_[h].hash == hash && same(slots_[h], name, len)) return slots_[h].number;
    return -1;
}

void NameIndex::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 512 : old.size() * 2, Slot{-1, 0, 0, 0});
    std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.number < 0) continue;
        std::size_t h = s.hash & mask;
        while (slots_[h].number >= 0)
            h = (h + 1) & mask;
        slots_[h] = s;
    }
}

bool NameIndex::add(const char* name, std::size_t len, std::int32_t number) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    std::uint32_t hash = hash_of(name, len);
    std::size_t h = hash & mask;
    for (; slots_[h].number >= 0; h = (h + 1) & mask)
        if (slots_[h].hash == hash && same(slots_[h], name, len)) return false;
    slots_[h] = Slot{number, hash, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(len)};
    keys_.append(name, len);
    ++used_;
    return true;
}

void NameIndex::clear() {
    slots_.clear();
    keys_.clear();
    used_ = 0;
}
