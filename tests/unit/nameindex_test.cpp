// The name index on its own: exact byte strings (short names held in the
// slots, longer ones beside them), the first number of a name staying, and
// the same answers after the table has grown, been copied or been moved.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

#include "nameindex.h"

namespace {

std::int32_t find(const NameIndex& index, const std::string& name) { return index.find(name.data(), name.size()); }
bool add(NameIndex& index, const std::string& name, std::int32_t number) {
    return index.add(name.data(), name.size(), number);
}

TEST(NameIndex, NamesAreExactByteStrings) {
    NameIndex index;
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(find(index, "A"), -1);
    // Names on both sides of seven bytes, one the start of another, names
    // that differ only in case or in a byte after a NUL, and the empty name.
    const std::pair<std::string, std::int32_t> names[] = {
        {"L1", 0},
        {"L12", 1},
        {"ABCDEFG", 2},
        {"ABCDEFGH", 3},
        {"ABCDEFGHI", 4},
        {"abcdefg", 5},
        {std::string("A\0B", 3), 6},
        {std::string("A\0C", 3), 7},
        {"", 8},
        {"X", 2147483647},
        {"THIRTY_TWO_CHARACTERS_OF_A_NAME_", 9},
    };
    for (const auto& n : names) EXPECT_TRUE(add(index, n.first, n.second)) << n.first;
    EXPECT_FALSE(index.empty());
    for (const auto& n : names) EXPECT_EQ(find(index, n.first), n.second) << n.first;
    for (const char* absent : {"L", "L123", "ABCDEF", "ABCDEFGHIJ", "ABCDEFg", "A", "x", "THIRTY_TWO_CHARACTERS_OF_A_NAME"})
        EXPECT_EQ(find(index, absent), -1) << absent;
    EXPECT_EQ(find(index, std::string("A\0D", 3)), -1);
}

TEST(NameIndex, TheFirstNumberOfANameStays) {
    NameIndex index;
    EXPECT_TRUE(add(index, "SHORT", 1));
    EXPECT_TRUE(add(index, "A_LONGER_NAME", 2));
    EXPECT_FALSE(add(index, "SHORT", 3));
    EXPECT_FALSE(add(index, "A_LONGER_NAME", 4));
    EXPECT_EQ(find(index, "SHORT"), 1);
    EXPECT_EQ(find(index, "A_LONGER_NAME"), 2);
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(find(index, "SHORT"), -1);
    EXPECT_TRUE(add(index, "SHORT", 5));
    EXPECT_EQ(find(index, "SHORT"), 5);
}

// A name handed over with its hash, at the start of a buffer whose bytes
// after the name are anything, is found and entered as find and add do.
TEST(NameIndex, HashedLookupsAgreeWithPlainOnes) {
    NameIndex index;
    const std::string names[] = {
        "", "A", "L1", "L2", "L12", "ABCDEFG", "ABCDEFGH", "X1234567890", "LOOP0000000001"};
    for (std::size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        const std::string& n = names[i];
        std::string buffer = n + "GARBAGE_AFTER_THE_NAME";
        std::uint32_t hash = NameIndex::hash(n.data(), n.size());
        if (i % 2 == 0)
            EXPECT_TRUE(index.add_hashed(buffer.data(), n.size(), hash, (std::int32_t)i)) << n;
        else
            EXPECT_TRUE(add(index, n, (std::int32_t)i)) << n;
    }
    for (std::size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        const std::string& n = names[i];
        std::string buffer = n + "\xff\xff\xff\xff\xff\xff\xff\xff";
        EXPECT_EQ(index.find_hashed(buffer.data(), n.size(), NameIndex::hash(n.data(), n.size())),
                  (std::int32_t)i)
            << n;
        EXPECT_EQ(find(index, n), (std::int32_t)i) << n;
        EXPECT_FALSE(index.add_hashed(buffer.data(), n.size(), NameIndex::hash(n.data(), n.size()), 99)) << n;
    }
    // A prefix of a short name, read from a buffer that goes on with the
    // rest of that name, is another name.
    const char buffer[] = "ABCDEFGH";
    EXPECT_EQ(index.find_hashed(buffer, 6, NameIndex::hash(buffer, 6)), -1);
    EXPECT_EQ(index.find_hashed(buffer, 7, NameIndex::hash(buffer, 7)), 5);
}

// The hash takes a number of up to nine digits at the end of a name apart;
// names that differ anywhere still hash apart, and a name's hash is a
// function of its bytes alone.
TEST(NameIndex, HashOfNumberedNames) {
    auto h = [](const std::string& n) { return NameIndex::hash(n.data(), n.size()); };
    EXPECT_EQ(h("L17"), h(std::string("L17")));
    EXPECT_EQ(h("L17") - h("L16"), 1u);  // neighbours within sixteen
    EXPECT_NE(h("L1"), h("L01"));        // the count of digits counts
    EXPECT_NE(h("A1"), h("B1"));
    EXPECT_NE(h("1234567890"), h("0234567890"));  // the tenth digit from the end is in the stem
    EXPECT_NE(h("X123456789"), h("X023456789"));
}

// Many names of one to twelve bytes from a small alphabet, with repeats:
// every lookup gives the number a map of first entries gives, while the
// table grows and after it is copied and moved.
TEST(NameIndex, AgreesWithAMapOfFirstEntries) {
    std::mt19937 rng(2026);
    const char alphabet[] = "AB1_\0";
    NameIndex index;
    std::map<std::string, std::int32_t> first;
    for (std::int32_t i = 0; i < 60000; ++i) {
        std::string name;
        std::size_t len = 1 + rng() % 12;
        for (std::size_t k = 0; k < len; ++k) name += alphabet[rng() % 5];
        bool fresh = first.emplace(name, i).second;
        ASSERT_EQ(add(index, name, i), fresh) << name;
    }
    NameIndex copy(index);
    NameIndex moved(std::move(copy));
    for (const auto& entry : first) {
        ASSERT_EQ(find(index, entry.first), entry.second);
        ASSERT_EQ(find(moved, entry.first), entry.second);
    }
    for (int i = 0; i < 2000; ++i) {
        std::string name(13 + rng() % 4, 'A');
        ASSERT_EQ(find(index, name), -1);
    }
}

}  // namespace
