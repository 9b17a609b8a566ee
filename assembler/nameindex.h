// A hash index from names to numbers (an entry of a table, a record of a
// file): open addressing over a power-of-two table of small slots that
// doubles when half full (names that differ in their trailing number fill
// runs of neighbouring slots, and a lookup that probes through such runs
// grows long when the table is fuller). The first number entered for a name
// stays; a later one is ignored, so a lookup gives what a walk from the start
// of the table would give. Names are byte strings compared exactly; a caller
// that wants names to match without regard to case enters and looks up
// upper-cased names. The profile's mnemonics, the symbol table and the macro
// names use it.
//
// A slot holds the name's hash, its number and, for a name of at most seven
// bytes (most names of a program), the name itself: a lookup in a large index
// then touches one slot at a random place and nothing else. Longer names lie
// in a table of entries in the order in which they were entered, which the
// slot points to.
#ifndef ASSEMBLER_NAMEINDEX_H
#define ASSEMBLER_NAMEINDEX_H

#include <cstddef>
#include <cstdint>

#include "flatbuffer.h"

class NameIndex {
public:
    NameIndex() = default;
    NameIndex(const NameIndex& other);
    NameIndex& operator=(const NameIndex& other);
    NameIndex(NameIndex&& other) noexcept;
    NameIndex& operator=(NameIndex&& other) noexcept;
    ~NameIndex();

    // The number entered for the `len` bytes at `name`, or -1.
    std::int32_t find(const char* name, std::size_t len) const;
    // find() for a name whose hash() is known, at the start of a buffer of
    // at least KEY_BUFFER readable bytes (the bytes after the name may be
    // anything): a short name is taken in one load.
    static constexpr std::size_t KEY_BUFFER = 8;
    std::int32_t find_hashed(const char* name, std::size_t len, std::uint32_t hash) const;
    // Enters `name`, whose hash() is `hash`, as add() does.
    bool add_hashed(const char* name, std::size_t len, std::uint32_t hash, std::int32_t number);
    // The hash that places a name.
    static std::uint32_t hash(const char* name, std::size_t len) { return hash_of(name, len); }
    // Enters `name` with `number` (0 or more) unless the name is there;
    // false when it was.
    bool add(const char* name, std::size_t len, std::int32_t number);
    bool empty() const { return count_ == 0; }
    void clear();

private:
    // Names of up to SHORT_MAX bytes are held in the slot's tag.
    static constexpr std::size_t SHORT_MAX = 7;
    struct Slot {
        // A short name: its bytes, zero-filled, and its length in the top
        // byte; a longer one: LONG_NAME in the top byte and its entry.
        std::uint64_t tag;
        std::uint32_t hash;
        std::uint32_t stored;  // 1 + the number; 0 for an empty slot
    };
    static constexpr std::uint64_t LONG_NAME = std::uint64_t{0xFF} << 56;
    struct Entry {
        std::uint32_t key;  // offset of the name in keys_
        std::uint32_t len;
    };
    static std::uint32_t hash_of(const char* name, std::size_t len);
    static std::uint64_t short_tag(const char* name, std::size_t len);
    // The tag of a short name at the start of KEY_BUFFER readable bytes.
    static std::uint64_t short_tag_of_buffer(const char* name, std::size_t len);
    // The slot that holds `name` (whose short tag is `tag` when it is
    // short), or the empty slot where it would go.
    Slot& place(const char* name, std::size_t len, std::uint32_t hash, std::uint64_t tag) const;
    void grow();
    void release();

    Slot* slots_ = nullptr;  // size_ slots, or none
    std::size_t size_ = 0;
    std::size_t count_ = 0;  // names entered
    FlatBuffer<Entry> entries_;
    FlatBuffer<char> keys_;  // the long names entered, one after another
};

#endif
