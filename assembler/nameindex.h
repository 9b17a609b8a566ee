// A hash index from names to numbers (an entry of a table, a record of a
// file): open addressing over a power-of-two table that doubles when half
// full. The first number entered for a name stays; a later one is ignored,
// so a lookup gives what a walk from the start of the table would give.
// Names are byte strings compared exactly; a caller that wants names to
// match without regard to case enters and looks up upper-cased names. The
// profile's mnemonics, the symbol table and the macro names use it.
#ifndef ASSEMBLER_NAMEINDEX_H
#define ASSEMBLER_NAMEINDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NameIndex {
public:
    // The number entered for the `len` bytes at `name`, or -1.
    std::int32_t find(const char* name, std::size_t len) const;
    // Enters `name` with `number` (0 or more) unless the name is there;
    // false when it was.
    bool add(const char* name, std::size_t len, std::int32_t number);
    bool empty() const { return used_ == 0; }
    void clear();

private:
    struct Slot {
        std::int32_t number;  // -1 for an empty slot
        std::uint32_t hash;
        std::uint32_t key;  // offset of the name in keys_
        std::uint32_t len;
    };
    static std::uint32_t hash_of(const char* name, std::size_t len);
    bool same(const Slot& s, const char* name, std::size_t len) const;
    void grow();

    std::vector<Slot> slots_;
    std::string keys_;  // the names entered, one after another
    std::size_t used_ = 0;
};

#endif
