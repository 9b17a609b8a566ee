// A hash index from names to numbers (an entry of a table, a record of a
// file): open addressing over a power-of-two table of small slots that
// doubles when three quarters full. The first number entered for a name
// stays; a later one is ignored, so a lookup gives what a walk from the start
// of the table would give. Names are byte strings compared exactly; a caller
// that wants names to match without regard to case enters and looks up
// upper-cased names. The profile's mnemonics, the symbol table and the macro
// names use it.
//
// A slot holds only the name's hash and the number of its entry, so that a
// lookup in a large index touches one slot at a random place; the entries
// and their names lie in the order in which they were entered, where names
// entered near each other (the labels of a program) lie near each other.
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
    // Enters `name` with `number` (0 or more) unless the name is there;
    // false when it was.
    bool add(const char* name, std::size_t len, std::int32_t number);
    bool empty() const { return entries_.empty(); }
    void clear();

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t entry;  // 1 + the index in entries_; 0 for an empty slot
    };
    struct Entry {
        std::int32_t number;
        std::uint32_t key;  // offset of the name in keys_
        std::uint32_t len;
    };
    static std::uint32_t hash_of(const char* name, std::size_t len);
    bool same(const Entry& e, const char* name, std::size_t len) const;
    void grow();
    void release();

    Slot* slots_ = nullptr;  // size_ slots, or none
    std::size_t size_ = 0;
    FlatBuffer<Entry> entries_;
    FlatBuffer<char> keys_;  // the names entered, one after another
};

#endif
