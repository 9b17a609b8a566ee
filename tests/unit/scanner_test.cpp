// The scanner: character classes, word skipping, keyword comparison, names,
// tokens and numeric constants.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "driver.h"
#include "state.h"
#include "scanner.h"

namespace {

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scanner_reset();
        casesens = 0;
        lerr = 0;
    }
    void TearDown() override {
        casesens = 0;
        lerr = 0;
        scanner_reset();
    }
    // Puts `text` into the statement buffer and the expression scan there.
    void set_line(const std::string& text) {
        ASSERT_LT(text.size(), sizeof line);
        std::memset(line, 0, sizeof line);
        std::memcpy(line, text.data(), text.size());
        ep = line;
        ct = 0;
    }
    static std::string name() {
        char out[33];
        stsym_text(out);
        return out;
    }
    // Reads the next token's code (0 when there is none) and consumes it.
    static int next_code() {
        token(0);  // no token has code 0: this only makes the next one pending
        int c = ct;
        if (c != 0) {
            EXPECT_EQ(token(c), 1);
        }
        return c;
    }
};

}  // namespace

TEST_F(ScannerTest, CharacterClasses) {
    for (int c = -128; c < 256; ++c) {
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        bool digit = c >= '0' && c <= '9';
        bool hex = digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        bool word = c >= 0x21 && c <= 0x7E && c != ',';
        bool namech = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || digit ||
                      (c != 0 && std::strchr("$.?@_", c) != nullptr);
        EXPECT_EQ(is_blank(c), blank) << c;
        EXPECT_EQ(is_digit(c), digit) << c;
        EXPECT_EQ(is_hexdigit(c), hex) << c;
        EXPECT_EQ(is_wordchar(c), word) << c;
        EXPECT_EQ(is_namechar(c), namech) << c;
        EXPECT_EQ(atend(c), (c == 0 || c == '\n' || c == ';') ? 1 : 0) << c;
    }
}

TEST_F(ScannerTest, SkipFindsTheNthWord) {
    struct Case {
        const char* text;
        int n;
        int offset;
    } cases[] = {
        {"  NOP A", 1, 2},     {"  NOP A,B", 2, 6}, {"  NOP ,X", 2, 7}, {"NOP", 2, 3},
        {"A,B", 2, 2},         {",X", 1, 1},        {"\tNOP\tA", 2, 5}, {"NOP  A  B", 3, 8},
        // A comma ends a word and is not stepped over inside the loop, so a
        // later repetition that starts on it does not move.
        {"A ,, B", 3, 3},
        // A character that is neither blank nor a word character ends the word.
        {"A\x80" "B C", 2, 1},  {"A\x7f" "B", 2, 1},     {"", 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(skip(c.n, buf.data()) - buf.data(), c.offset)
            << "skip(" << c.n << ", \"" << c.text << "\")";
    }
}

TEST_F(ScannerTest, FldcmpMatchesWholeWordsWithoutCase) {
    struct Case {
        const char* s;
        const char* t;
        bool match;
    } cases[] = {
        {"endm ; comment", "ENDM", true}, {"ENDMX", "ENDM", false}, {"ENDM,", "ENDM", false},
        {"db", "DB", true},              {"Db\n", "DB", true},     {"DB;x", "DB", true},
        {"DB\tA", "DB", true},           {"DB", "DB", true},       {"DBX", "DB", false},
        {"D", "DB", false},              {"DB,1", "DB", false},    {"", "", true},
        {"DB\x80", "DB", false},
        // Non-letters are equal only to themselves, even where their codes
        // differ by the case bit.
        {"@", "`", false},                {"[X", "{X", false},      {"$MOD", "$mod", true},
        {"\x80X ", "\x80X", true},        {"\x81X", "\x80X", false},
        {"\xe1", "\xc1", false},
        // casesens has no say in keyword matching.
        {"include x", "INCLUDE", true},
    };
    for (int cs = 0; cs < 2; ++cs) {
        casesens = cs;
        for (const Case& c : cases) {
            EXPECT_EQ(fldcmp(c.s, c.t) == 0, c.match)
                << "fldcmp(\"" << c.s << "\", \"" << c.t << "\") casesens " << cs;
        }
    }
}

TEST_F(ScannerTest, ToupperFollowsCasesens) {
    EXPECT_EQ(toupper_('a'), 'A');
    EXPECT_EQ(toupper_('z'), 'Z');
    EXPECT_EQ(toupper_('`'), '`');
    EXPECT_EQ(toupper_('{'), '{');
    EXPECT_EQ(toupper_(-32), -32);  // 0xE0 stays
    casesens = 1;
    EXPECT_EQ(toupper_('a'), 'a');
}

TEST_F(ScannerTest, GetsymNamesAndFlags) {
    struct Case {
        const char* text;
        int ref;
        int cs;
        const char* name;
        int label, ep, xr, bad, nam;
        int offset;
    } cases[] = {
        {"LOOP: NOP", 0, 0, "LOOP", 1, 0, 0, 0, 0, 6},
        {"LOOP:: NOP", 0, 0, "LOOP", 1, 1, 0, 0, 0, 7},
        {"LOOP:::", 0, 0, "LOOP", 1, 1, 0, 0, 0, 6},
        {"loop:", 0, 0, "LOOP", 1, 0, 0, 0, 0, 5},
        {"loop:", 0, 1, "loop", 1, 0, 0, 0, 0, 5},
        {"1ABEL:", 0, 0, "", 0, 0, 0, 0, 0, 0},
        {"1ABEL", 1, 0, "", 0, 0, 0, 0, 0, 0},
        {"A-B:", 0, 0, "A-B", 1, 0, 0, 1, 0, 4},
        {"A-B", 1, 0, "A", 0, 0, 0, 0, 1, 1},
        {"X# ", 1, 0, "X", 0, 0, 1, 0, 1, 3},
        {"X##+1", 1, 0, "X", 0, 0, 1, 0, 1, 3},
        {"X###", 1, 0, "X", 0, 0, 1, 0, 1, 3},
        {"X#", 0, 0, "X#", 0, 0, 0, 1, 1, 2},
        {"NAME  ,X", 0, 0, "NAME", 0, 0, 0, 0, 1, 6},
        {"NAME;c", 1, 0, "NAME", 0, 0, 0, 0, 1, 4},
        {"NAME\tEQU", 0, 0, "NAME", 0, 0, 0, 0, 1, 5},
        {"$x.?@_9 q", 0, 0, "$X.?@_9", 0, 0, 0, 0, 1, 8},
        {"_a", 1, 1, "_a", 0, 0, 0, 0, 1, 2},
        {"", 0, 0, "", 0, 0, 0, 0, 0, 0},
        {"  X", 0, 0, "", 0, 0, 0, 0, 0, 2},  // a leading blank ends the (empty) name
        {":X", 0, 0, "", 1, 0, 0, 0, 0, 1},
        // CR, VT and FF are blanks: in reference mode the name ends before
        // them and they are stepped over; in definition mode they are bad.
        {"NAME\r\n", 1, 0, "NAME", 0, 0, 0, 0, 1, 6},
        {"NAME\r\n", 0, 0, "NAME\r", 0, 0, 0, 1, 1, 6},
        {"A\x7f" "B", 1, 0, "A", 0, 0, 0, 0, 1, 1},
        {"A+B", 0, 0, "A+B", 0, 0, 0, 1, 1, 3},
    };
    for (const Case& c : cases) {
        casesens = c.cs;
        std::vector<char> buf(c.text, c.text + std::strlen(c.text) + 1);
        const Sym s = getsym(buf.data(), c.ref);
        std::string where = std::string("getsym(\"") + c.text + "\", " + std::to_string(c.ref) + ")";
        EXPECT_EQ(name(), c.name) << where;
        EXPECT_EQ(s.label(), c.label) << where;
        EXPECT_EQ(s.entry(), c.ep) << where;
        EXPECT_EQ(s.xref(), c.xr) << where;
        EXPECT_EQ(s.bad(), c.bad) << where;
        EXPECT_EQ(s.name(), c.nam) << where;
        EXPECT_EQ(s.end - buf.data(), c.offset) << where;
    }
}

TEST_F(ScannerTest, GetsymKeepsThirtyTwoCharacters) {
    std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
    ASSERT_EQ(forty.size(), 40u);
    std::string text = forty + "  NOP";
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    const Sym s = getsym(buf.data(), 0);
    EXPECT_EQ(name(), forty.substr(0, 32));
    EXPECT_EQ(stsym[32], 0);
    EXPECT_EQ(s.end - buf.data(), 42);  // all 40 characters and the blanks stepped over
    EXPECT_EQ(s.name(), 1);
    EXPECT_EQ(s.bad(), 0);

    // Bad characters beyond the 32nd are dropped as well (definition mode).
    std::string bad = std::string(35, 'Q') + "-+*:";
    std::vector<char> b2(bad.begin(), bad.end());
    b2.push_back(0);
    const Sym s2 = getsym(b2.data(), 0);
    EXPECT_EQ(name(), std::string(32, 'Q'));
    EXPECT_EQ(s2.bad(), 1);
    EXPECT_EQ(s2.label(), 1);
}

// Beside stsym the scan leaves the name's key: the low bytes of stsym's
// elements, their count, and whether letters were folded; whatever empties
// stsym empties the key.
TEST_F(ScannerTest, GetsymLeavesTheNameKey) {
    auto key = [] { return std::string(stkey.text, stkey.len); };
    char text[] = "abc1\x80:  x";
    getsym(text, 0);
    EXPECT_EQ(key(), "ABC1\x80");
    EXPECT_TRUE(stkey.folded);
    casesens = 1;
    char mixed[] = "aBc,";
    getsym(mixed, 1);
    EXPECT_EQ(key(), "aBc");
    EXPECT_FALSE(stkey.folded);
    casesens = 0;
    std::string forty(40, 'Q');
    std::vector<char> buf(forty.begin(), forty.end());
    buf.push_back(0);
    getsym(buf.data(), 0);
    EXPECT_EQ(key(), std::string(32, 'Q'));
    char digit[] = "12H";
    getsym(digit, 1);
    EXPECT_EQ(stkey.len, 0u);
    getsym(mixed, 1);
    stsym_clear();
    EXPECT_EQ(stkey.len, 0u);
    set_line(";comment");
    first_field();
    EXPECT_EQ(stkey.len, 0u);
    set_line("NAME EQU 1");
    first_field();
    EXPECT_EQ(key(), "NAME");
    set_line("  7 ,");
    getsym(line, 1);
    ep = line;
    std::int32_t v = 0;
    ASSERT_TRUE(plain_number(&v));
    EXPECT_EQ(stkey.len, 0u);
}

TEST_F(ScannerTest, GetsymStoresHighBytesSignExtended) {
    char text[] = "A\x80\xff:";
    const Sym s = getsym(text, 0);
    EXPECT_EQ(s.bad(), 1);
    EXPECT_EQ(s.label(), 1);
    EXPECT_EQ(stsym[0], 'A');
    EXPECT_EQ(stsym[1], -128);
    EXPECT_EQ(stsym[2], -1);
    EXPECT_EQ(stsym[3], 0);
    char out[33];
    stsym_text(out);
    EXPECT_STREQ(out, "A\x80\xff");

    // Reference mode: the name ends before the high byte, which stays.
    char ref[] = "B\x9c" "C";
    EXPECT_EQ(getsym(ref, 1).end, ref + 1);
    EXPECT_EQ(name(), "B");
}

TEST_F(ScannerTest, TokenCodesOfEveryOperator) {
    set_line("| ^ & == != <= >= < > >> << + - * / % ~ ! ( ) $ LAB 5 , \x9c");
    for (int want = T_OR; want <= T_END; ++want) EXPECT_EQ(next_code(), want) << "token " << want;
    ct = 0;  // the end token stays pending; a new expression clears it
    EXPECT_EQ(next_code(), T_SWAP);
    EXPECT_EQ(next_code(), T_END);
}

TEST_F(ScannerTest, TokenSequences) {
    struct Case {
        const char* text;
        std::vector<int> codes;  // up to and including the end token, or a 0 for no token
        int ep_after;            // offset of ep after the last code
    } cases[] = {
        {"1,2", {T_NUM, T_END}, 2},
        {"5\n", {T_NUM, T_END}, 2},  // the line feed is stepped over as a blank
        {"5 ;c", {T_NUM, T_END}, 2},
        {"$FOO", {T_LOC, T_NAME, T_END}, 4},
        {"<<=", {T_SHL, 0}, 2},     // a lone "=" is no token
        {"=5", {0}, 0},
        {"= =", {0}, 0},
        {"< =", {T_LT, 0}, 2},     // no blank inside "<="
        {"!!=", {T_LNOT, T_NE, T_END}, 3},
        {">>>", {T_SHR, T_GT, T_END}, 3},
        {"0x1F", {T_NUM, T_NAME, T_END}, 4},
        {"X#+Y##", {T_NAME, T_ADD, T_NAME, T_END}, 6},
        {"  (\t1 )", {T_LPAR, T_NUM, T_RPAR, T_END}, 7},
        {"'A'+\"B\"", {T_NUM, T_ADD, T_NUM, T_END}, 7},
        {"A\x80", {T_NAME, 0}, 1},
        {"\x01", {0}, 0},
        {"", {T_END}, 0},
        {";x", {T_END}, 0},
    };
    for (const Case& c : cases) {
        set_line(c.text);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.codes.size(); ++i) got.push_back(next_code());
        EXPECT_EQ(got, c.codes) << "\"" << c.text << "\"";
        EXPECT_EQ(ep - line, c.ep_after) << "\"" << c.text << "\"";
    }
}

TEST_F(ScannerTest, TokenLeavesMismatchPendingAndKeepsEndToken) {
    set_line("A+1");
    EXPECT_EQ(token(T_NUM), 0);  // a name is pending, not a number
    EXPECT_EQ(ct, T_NAME);
    EXPECT_EQ(token(T_LOC), 0);
    EXPECT_EQ(token(T_NAME), 1);
    EXPECT_EQ(ct, 0);
    EXPECT_EQ(name(), "A");
    EXPECT_EQ(token(T_ADD), 1);
    EXPECT_EQ(token(T_NUM), 1);
    EXPECT_EQ(number, 1);
    // The end token, once reached, satisfies every request for it and no
    // other, without moving ep.
    const char* end = ep;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(token(T_END), 1);
        EXPECT_EQ(token(T_NAME), 0);
        EXPECT_EQ(ct, T_END);
    }
    EXPECT_EQ(ep, end);

    // With nothing readable, every call fails and ep stays on the culprit.
    set_line("\x90rest");
    for (int want : std::initializer_list<int>{T_NAME, T_NUM, T_END, 0}) {
        EXPECT_EQ(token(want), 0);
        EXPECT_EQ(ct, 0);
        EXPECT_EQ(ep, line);
    }
}

TEST_F(ScannerTest, TokenNameFlags) {
    set_line("X# y");
    EXPECT_EQ(token(T_NAME), 1);
    EXPECT_EQ(name(), "X");
    EXPECT_EQ(gotxr, 1);
    EXPECT_EQ(token(T_NAME), 1);
    EXPECT_EQ(name(), "Y");
    EXPECT_EQ(gotxr, 0);
}

TEST_F(ScannerTest, GetnumRadixesAndSuffixes) {
    struct Case {
        const char* text;
        std::int32_t value;
        int count;
        bool bad;
    } cases[] = {
        {"10", 10, 2, false},
        {"10H", 16, 3, false},
        {"10h", 16, 3, false},
        {"17Q", 15, 3, false},
        {"17O", 15, 3, false},
        {"17q", 15, 3, false},
        {"101B", 5, 4, false},
        {"101b+", 5, 4, false},
        {"1BH", 27, 3, false},
        {"1bh", 27, 3, false},
        {"0BAH", 186, 4, false},
        {"0FFFFFFFFH", -1, 10, false},
        {"0FFFFH+1", 65535, 6, false},
        {"'A'", 65, 3, false},
        {"\"A\"", 65, 3, false},
        {"'''", 39, 3, false},
        {"'\xe9'", 0xE9, 3, false},
        {"'A\"", 0, 0, false},
        {"'AB'", 0, 0, false},
        {"'", 0, 0, false},
        {"12A", 12, 3, true},
        {"19Q", 1, 3, true},
        {"2B1", 2, 3, true},   // "B" before a digit is a hex digit: decimal 2B1 is bad
        {"1BQ", 1, 3, true},
        {"1BR", 1, 2, false},  // "B" before "R" is the binary suffix
        {"102B", 2, 4, true},
        {"1.5", 1, 3, true},
        {"1.5R", 0x3FC00000, 4, false},
        {"2E3R", 0x44FA0000, 4, false},
        {"0.5r", 0x3F000000, 4, false},
        {"123456789H", 0x12345678, 10, true},  // a ninth significant hex digit
        {"0000000012345678H", 0x12345678, 17, false},
        {"1BBH", 0x1BB, 4, false},
        {"0AB", 0, 3, true},    // the B that ends the digits is the binary suffix
        {"0ABQ", 0, 4, true},   // ... and a B before Q a digit of the octal constant
        {"0A.BH", 10, 5, true},  // a dot ends the hexadecimal digits
        {"21474836480", INT32_MIN, 11, true},  // decimal overflow
        {"4294967296", 0, 10, false},          // wraps silently
        {"1000000Q", -32768, 8, true},
        {"0x1F", 0, 1, false},
        {"FFH", 0, 0, false},
        {"", 0, 0, false},
        {"7 ", 7, 1, false},
    };
    for (int cs = 0; cs < 2; ++cs) {
        casesens = cs;  // suffixes are read in either case regardless
        for (const Case& c : cases) {
            std::vector<char> buf(c.text, c.text + std::strlen(c.text) + 1);
            lerr = 0;
            number = 999;
            int n = getnum(buf.data());
            std::string where = std::string("getnum(\"") + c.text + "\")";
            EXPECT_EQ(n, c.count) << where;
            if (c.count > 0) {
                EXPECT_EQ(number, c.value) << where;
            }
            EXPECT_EQ((lerr & ERR_NUMBER) != 0, c.bad) << where;
            EXPECT_EQ(lerr & ~ERR_NUMBER, 0) << where;
        }
    }
}

TEST_F(ScannerTest, BadNumberTokenIsStillConsumed) {
    set_line("12A+19Q");
    EXPECT_EQ(token(T_NUM), 1);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(ep - line, 3);
    EXPECT_EQ(lerr, ERR_NUMBER);
    EXPECT_EQ(token(T_ADD), 1);
    EXPECT_EQ(token(T_NUM), 1);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(token(T_END), 1);
}

TEST_F(ScannerTest, LongInputStaysInBounds) {
    // A run of digits and a name far longer than the statement buffer: the
    // scanner walks them to their NUL and never past it.
    std::string digits(5000, '7');
    std::vector<char> d(digits.begin(), digits.end());
    d.push_back(0);
    lerr = 0;
    EXPECT_EQ(getnum(d.data()), 5000);
    EXPECT_EQ(lerr, ERR_NUMBER);  // a decimal constant this long overflows

    std::string longname(5000, 'N');
    std::vector<char> nbuf(longname.begin(), longname.end());
    nbuf.push_back(0);
    EXPECT_EQ(getsym(nbuf.data(), 1).end - nbuf.data(), 5000);
    EXPECT_EQ(name(), std::string(32, 'N'));
}
