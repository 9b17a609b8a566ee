// Readers of numeric constants, the column writers, the collating order and
// the argument fetcher.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "numbers.h"

namespace {

struct ReaderCase {
    const char* text;
    std::int32_t value;
    int count;
};

typedef int (*Reader)(const char*, std::int32_t*);

void check_reader(const char* name, Reader f, const ReaderCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const ReaderCase& c = cases[i];
        std::int32_t v = 12345;
        int got = f(c.text, &v);
        EXPECT_EQ(got, c.count) << name << " count on \"" << c.text << "\"";
        EXPECT_EQ(v, c.value) << name << " value on \"" << c.text << "\"";
    }
}

}  // namespace

TEST(NumbersReaders, Decimal) {
    const ReaderCase cases[] = {
        {"123X", 123, 3},
        {"X", 0, 0},
        {"", 0, 0},
        {"0", 0, 1},
        {"-5", 0, 0},  // no sign
        {" 5", 0, 0},  // no blank skipped
        {"2147483647", 2147483647, 10},
        {"2147483648", INT32_MIN, 10},
        {"4294967295", -1, 10},
        // The overflow test sees only a negative value turning non-negative,
        // so these wrap modulo 2^32 and are accepted.
        {"4294967296", 0, 10},
        {"9999999999", 1410065407, 10},
        // 2147483648 * 10 = 21474836480, 0 modulo 2^32: from negative to
        // non-negative, so the old value stays and the result is -2.
        {"21474836480", INT32_MIN, -2},
        // 3000000000 (negative as 32 bits) * 10 + 0 = 30000000000 mod 2^32
        // = 4230196224, still negative: accepted.
        {"30000000000", (std::int32_t)4230196224u, 11},
    };
    check_reader("utoi", utoi, cases, sizeof cases / sizeof cases[0]);
}

TEST(NumbersReaders, Hexadecimal) {
    const ReaderCase cases[] = {
        {"0000FFFFFFFF", -1, 12},
        {"123456789", 0x12345678, -2},
        {"FFh", 0xFF, 2},
        {"ffH", 0xFF, 2},
        {"aBcD", 0xABCD, 4},
        {"0", 0, 1},
        {"000", 0, 3},
        {"G", 0, 0},
        {"7FFFFFFF", 0x7FFFFFFF, 8},
        {"80000000", INT32_MIN, 8},
        {"00000000000012345678", 0x12345678, 20},
    };
    check_reader("xtoi", xtoi, cases, sizeof cases / sizeof cases[0]);
}

TEST(NumbersReaders, Octal) {
    const ReaderCase cases[] = {
        {"777", 511, 3},
        {"8", 0, 0},
        {"17Q", 15, 2},
        {"19", 1, 1},
        {"177777", -1, 6},
        {"100000", -32768, 6},
        {"077777", 32767, 6},
        {"200000", 0, 6},     // 16-bit wrap from a non-negative value: accepted
        {"1000000", -32768, -2},  // from negative to non-negative: overflow
        {"377777", -1, 6},        // 0x1FFFF keeps its low 16 bits
    };
    check_reader("otoi", otoi, cases, sizeof cases / sizeof cases[0]);
}

TEST(NumbersReaders, Binary) {
    const std::string ones(32, '1');
    const std::string high = "1" + std::string(31, '0');
    const std::string longer = "11" + std::string(32, '0') + "101";  // keeps its last 32 digits
    const ReaderCase cases[] = {
        {ones.c_str(), -1, 32},
        {high.c_str(), INT32_MIN, 32},
        {"10", 2, 2},
        {"101B", 5, 3},
        {"2", 0, 0},
        {longer.c_str(), 5, 37},
    };
    check_reader("btoi", btoi, cases, sizeof cases / sizeof cases[0]);
}

TEST(NumbersReaders, RealGivesSinglePrecisionBits) {
    const ReaderCase cases[] = {
        {"0.5R", 0x3F000000, 1},
        {"1E3R", 0x447A0000, 1},
        {"1.0R", 0x3F800000, 1},
        {"1.5R", 0x3FC00000, 1},
        {"1R", 0x3F800000, 1},
        {"2e3r", 0x44FA0000, 1},     // 2000
        {"1.E1R", 0x41200000, 1},    // 10
        {"2.5E-1R", 0x3E800000, 1},  // 0.25: a signed exponent is read too
        {"0R", 0, 1},
        {"1E99R", 0x7F800000, 1},    // beyond single precision: infinity
        {"1ER", 0x3F800000, 1},      // "E" without digits is not an exponent
        // Stops at the first character that does not fit; hex letters
        // that getnum let through are not digits of a real.
        {"1A5R", 0x3F800000, 1},
        {"R", 0, 1},
    };
    check_reader("ftoi", ftoi, cases, sizeof cases / sizeof cases[0]);
}

TEST(NumbersReaders, RealReadsOnlyItsSpan) {
    // The conversion must not look past the constant, even when the bytes
    // after it would extend a number for a plain strtof.
    char buf[8];
    std::memcpy(buf, "1.5R125", 8);
    std::int32_t v = 0;
    EXPECT_EQ(ftoi(buf, &v), 1);
    EXPECT_EQ(v, 0x3FC00000);
    // A long mantissa beyond any small fixed buffer still converts exactly.
    std::string digits = "0." + std::string(300, '0') + "1E300R";  // 0.1
    EXPECT_EQ(ftoi(digits.c_str(), &v), 1);
    EXPECT_EQ(v, 0x3DCCCCCD);
}

namespace {

struct WriterCase {
    std::int32_t value;
    int size;
    const char* text;
};

}  // namespace

// Runs a column writer on each case in a buffer filled with 'Z', and checks
// its text and that nothing is written from position `size` on.
template <std::size_t N>
void check_writer(void (*writer)(std::int32_t, char*, int), const char* name, const WriterCase (&cases)[N]) {
    for (const WriterCase& c : cases) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        writer(c.value, buf, c.size);
        EXPECT_STREQ(buf, c.text) << name << "(" << c.value << ", " << c.size << ")";
        EXPECT_EQ(buf[c.size], 'Z') << name << " wrote past its size " << c.size;
    }
}

TEST(NumbersWriters, DecimalRightJustified) {
    const WriterCase cases[] = {
        {65535, 6, "65535"}, {7, 6, "    7"}, {0, 6, "    0"},   {-1, 6, "65535"},
        {65536, 6, "    0"}, {123, 4, "123"}, {0x12345, 6, " 9029"}, {5, 2, "5"},
        // Digits that do not fit: only the rightmost nb-1 are written.
        {12345, 5, "2345"}, {1000, 4, "000"}, {42, 1, ""},
    };
    check_writer(itou, "itou", cases);
}

TEST(NumbersWriters, HexRightJustified) {
    const WriterCase cases[] = {
        {255, 3, "FF"},      {10, 3, " A"},      {0x12345, 6, " 2345"}, {0, 5, "   0"},
        {-1, 5, "FFFF"},     {0xABCD, 5, "ABCD"}, {0x100, 3, "00"},     {0xBEEF, 2, "F"},
    };
    check_writer(itox, "itox", cases);
}

TEST(NumbersText, LeftRemovesLeadingSpacesOnly) {
    char a[] = "   AB";
    left(a);
    EXPECT_STREQ(a, "AB");
    char b[] = "\tAB";
    left(b);
    EXPECT_STREQ(b, "\tAB");
    char c[] = "    ";
    left(c);
    EXPECT_STREQ(c, "");
    char d[] = "A B ";
    left(d);
    EXPECT_STREQ(d, "A B ");
}

TEST(NumbersText, LexorderWeights) {
    EXPECT_EQ(lexorder('a', 'A'), 0);
    EXPECT_EQ(lexorder('z', 'Z'), 0);
    EXPECT_LT(lexorder('a', 'B'), 0);
    EXPECT_LT(lexorder('0', 'A'), 0);
    EXPECT_GT(lexorder('Z', '0'), 0);
    // Exact weights of the table's groups.
    EXPECT_EQ(lexorder('/', 0), 47);
    EXPECT_EQ(lexorder(':', 0), 48);
    EXPECT_EQ(lexorder('@', 0), 54);
    EXPECT_EQ(lexorder('[', 0), 55);
    EXPECT_EQ(lexorder('`', 0), 60);
    EXPECT_EQ(lexorder('{', 0), 61);
    EXPECT_EQ(lexorder('~', 0), 64);
    EXPECT_EQ(lexorder('0', 0), 65);
    EXPECT_EQ(lexorder('9', 0), 74);
    EXPECT_EQ(lexorder('A', 0), 75);
    EXPECT_EQ(lexorder('z', 0), 100);
    EXPECT_EQ(lexorder(0x7F, 0), 101);
    // Punctuation sorts before digits, digits before letters.
    EXPECT_LT(lexorder('~', '0'), 0);
    EXPECT_LT(lexorder('9', 'a'), 0);
}

TEST(NumbersText, LexorderEveryOtherPairDiffers) {
    // Apart from a letter and its other case, two different codes never
    // weigh the same; bytes from 0x80 (as signed characters) equal only
    // themselves.
    auto fold = [](int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    for (int a = -128; a < 128; ++a) {
        for (int b = -128; b < 128; ++b) {
            bool same = fold(a) == fold(b);
            EXPECT_EQ(lexorder(a, b) == 0, same) << a << " vs " << b;
        }
    }
}

TEST(NumbersArgs, GetargCopiesBounded) {
    char prog[] = "keld", a1[] = "-L", a2[] = "LONGNAME.ASM";
    char* argv[] = {prog, a1, a2, nullptr};
    char s[8];
    EXPECT_EQ(getarg(1, s, 7, 3, argv), 2);
    EXPECT_STREQ(s, "-L");
    std::memset(s, 'Z', sizeof s);
    EXPECT_EQ(getarg(2, s, 4, 3, argv), 4);
    EXPECT_STREQ(s, "LONG");
    EXPECT_EQ(s[5], 'Z');
    EXPECT_EQ(getarg(3, s, 7, 3, argv), -1);
    EXPECT_STREQ(s, "");
    std::strcpy(s, "x");
    EXPECT_EQ(getarg(-1, s, 7, 3, argv), -1);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(getarg(0, s, 7, 3, argv), 4);
    EXPECT_STREQ(s, "keld");
}
