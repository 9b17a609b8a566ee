// The listing's line layout, code grouping and continuation lines, page
// headers and symbol table entries, written into a temporary stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "state.h"
#include "encode.h"
#include "includes.h"
#include "listing.h"
#include "test_support.h"

namespace {

class ListingTest : public ::testing::Test {
protected:
    testsupport::ListingFile listing_;

    void SetUp() override {
        keld_reset();
        setenv("SOURCE_DATE_EPOCH", "920617449", 1);
        ASSERT_NE(listing_.open(), nullptr);
        list = 1;
        pass = 2;
        std::strcpy(srcfn, "C:\\SRC\\PROG.ASM");
        lline = 10;  // inside page 1, so no header unless a test wants one
        lpage = 1;
    }
    void TearDown() override { keld_reset(); }
    // An empty stream and page state, for the next case of a table.
    void restart() {
        ASSERT_NE(listing_.open(), nullptr);
        lline = 10;
        lpage = 1;
    }
    // Everything written so far.
    std::string text() { return listing_.text(); }
    void set_line(const char* s) {
        std::strncpy(line, s, sizeof line - 1);
        line[sizeof line - 1] = 0;
    }
    // One statement: begline, the groups (size, suffix, value), endline; loc
    // advances after each group as the emitters do.
    struct Group {
        int sz;
        const char* suff;
        std::int32_t value;
    };
    void statement(const char* src, std::initializer_list<Group> groups) {
        set_line(src);
        begline();
        for (const Group& g : groups) {
            listcode(g.value, g.sz, g.suff);
            loc += g.sz;
        }
        endline();
    }
};

TEST_F(ListingTest, LineLayoutAndCodeField) {
    struct Case {
        const char* name;
        std::int32_t lin, loc;
        const char* src;
        std::initializer_list<Group> groups;
        const char* want;
    };
    const Case cases[] = {
        {"no code", 3, 0, "; note\n", {}, "    3    0                 ; note\n"},
        {"two bytes", 12, 0x1A, "\tMVI A,5\n", {{1, " ", 0x3E}, {1, " ", 5}},
         "   12   1A 3E 05                   MVI A,5\n"},
        {"relocatable word", 4, 0x100, " DW X\n", {{2, "' ", 0x0203}},
         "    4  100 0302'            DW X\n"},
        {"absolute EQU value", 5, 0, "A EQU 20H\n", {{4, "  =", 0x20}},
         "    5    0 20000000  =     A EQU 20H\n"},
        {"relocatable EQU value", 6, 0, "B EQU L\n", {{4, "' =", 0x1234}},
         "    6    0 34120000' =     B EQU L\n"},
        {"16-bit numbers", 65536 + 9, 0x12345, "X\n", {}, "    9 2345                 X\n"},
        {"text without line feed", 1, 0, "END", {}, "    1    0                 END\n"},
        {"tab after three characters", 2, 0, "ABC\tD\n", {}, "    2    0                 ABC     D\n"},
        {"tabs at multiples of 8", 2, 0, "ABCDEFGH\tI\t\tJ\n", {},
         "    2    0                 ABCDEFGH        I               J\n"},
    };
    for (const Case& c : cases) {
        restart();
        lin = c.lin;
        loc = c.loc;
        statement(c.src, c.groups);
        EXPECT_EQ(text(), c.want) << c.name;
        EXPECT_EQ(lline, 11) << c.name;
    }
}

// The statement text is found 16 bytes at a time: its end (a NUL, or just
// after the first line feed) and a tab before the end are found wherever
// they lie in a block, and a tab after the end changes nothing.
TEST_F(ListingTest, TextEndsAndTabsAtEveryPlaceOfABlock) {
    const std::string field = "    1    0                 ";  // number, address, empty code field
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string a(n, 'A');
        struct Case {
            std::string src, want;
        };
        const Case cases[] = {
            {a + "\n", a + "\n"},
            {a, a + "\n"},
            {a + "\nB\tC\n", a + "\n"},
            {a + "\tB\n", a + std::string(8 - n % 8, ' ') + "B\n"},
            {"\t" + a + "\n", std::string(8, ' ') + a + "\n"},
        };
        for (const Case& c : cases) {
            restart();
            lin = 1;
            loc = 0;
            statement(c.src.c_str(), {});
            EXPECT_EQ(text(), field + c.want) << n << " characters: " << c.src;
        }
    }
    // A line of 255 characters without a line feed: all of it.
    restart();
    const std::string full(sizeof line - 1, 'X');
    statement(full.c_str(), {});
    EXPECT_EQ(text(), field + full + "\n");
}

TEST_F(ListingTest, AddressAndValueFieldsBlankTheirLeadingZeros) {
    struct Case {
        std::int32_t loc;
        const char* want;
    };
    const Case cases[] = {
        {0, "    0"}, {0xF, "    F"}, {0x10, "   10"}, {0xFFF, "  FFF"}, {0x1000, " 1000"},
        {0xFFFF, " FFFF"}, {0x10000, "    0"}, {0xA0B0, " A0B0"},
    };
    for (const Case& c : cases) {
        restart();
        lin = 1;
        loc = c.loc;
        statement("X\n", {});
        EXPECT_EQ(text(), std::string("    1") + c.want + "                 X\n") << c.loc;
    }
}

// Line numbers counted up one by one through every carry, past 65535 back
// to 0 (the field shows the low 16 bits), and after a jump.
TEST_F(ListingTest, LineNumbersCountUpThroughEveryCarry) {
    struct Case {
        std::int32_t lin;
        const char* want;
    };
    const Case cases[] = {
        {8, "    8"},     {9, "    9"},     {10, "   10"},    {11, "   11"},    {99, "   99"},
        {100, "  100"},   {999, "  999"},   {1000, " 1000"},  {9999, " 9999"},  {10000, "10000"},
        {10001, "10001"}, {19999, "19999"}, {20000, "20000"}, {65535, "65535"}, {65536, "    0"},
        {65537, "    1"}, {5, "    5"},     {7, "    7"},     {7, "    7"},     {8, "    8"},
    };
    std::string want;
    for (const Case& c : cases) {
        lin = c.lin;
        loc = 0;
        statement("X\n", {});
        want += std::string(c.want) + "    0                 X\n";
    }
    EXPECT_EQ(text(), want);
}

TEST_F(ListingTest, ContinuationLinesKeepGroupsWhole) {
    // Six one-byte groups: five on the first line with the text, the sixth
    // on a continuation line with its own address.
    lin = 7;
    loc = 0x12;
    statement("\tNOP\n", {{1, " ", 1}, {1, " ", 2}, {1, " ", 3}, {1, " ", 4}, {1, " ", 5}, {1, " ", 6}});
    EXPECT_EQ(text(),
              "    7   12 01 02 03 04 05          NOP\n"
              "    7   17 06 \n");
    EXPECT_EQ(lline, 12);  // the continuation line counts
}

TEST_F(ListingTest, GroupThatWouldCrossColumn16StartsANewLine) {
    // 3 + 3 + 3 columns used; a 4-byte group with "' =" needs 11 more.
    lin = 1;
    loc = 0;
    statement("X\n", {{1, " ", 0xAA}, {1, " ", 0xBB}, {1, " ", 0xCC}, {4, "' =", 0x11223344}});
    EXPECT_EQ(text(),
              "    1    0 AA BB CC        X\n"
              "    1    3 44332211' =\n");
}

TEST_F(ListingTest, SixteenColumnsFitAndSeventeenDoNot) {
    // 6 + 5 + 5 = 16 columns: one line.
    lin = 1;
    loc = 0;
    statement("X\n", {{2, "' ", 0x0201}, {2, " ", 0x0403}, {2, " ", 0x0605}});
    // 9 + 6 = 15 columns, then a group of 3 does not fit.
    lin = 2;
    loc = 0x10;
    statement("Y\n", {{4, " ", 0x04030201}, {2, "' ", 0x0605}, {1, " ", 7}});
    EXPECT_EQ(text(),
              "    1    0 0102' 0304 0506 X\n"
              "    2   10 01020304 0506'  Y\n"
              "    2   16 07 \n");
}

TEST_F(ListingTest, NothingInPassOneOrWithoutListing) {
    pass = 1;
    statement("X\n", {{1, " ", 1}});
    pass = 2;
    list = 0;
    statement("X\n", {{1, " ", 1}});
    EXPECT_EQ(begpage(), 0);
    EXPECT_EQ(text(), "");
}

TEST_F(ListingTest, FirstPageHeaderWithDateAndEmptyLine) {
    lline = 100;
    lpage = 0;
    lin = 1;
    statement(" NOP\n", {});
    EXPECT_EQ(text(),
              "file: PROG.ASM    page:   1               Fri Mar 05 07:04:09 1999\n"
              "\n"
              "    1    0                  NOP\n");
    EXPECT_EQ(lpage, 1);
    EXPECT_EQ(lline, 3);
}

TEST_F(ListingTest, FiftySixLinesAPageThenFormFeed) {
    lline = 100;
    lpage = 0;
    for (lin = 1; lin <= 57; ++lin) statement("X\n", {});
    std::string s = text();
    std::string first = "file: PROG.ASM    page:   1               Fri Mar 05 07:04:09 1999\n\n";
    ASSERT_EQ(s.compare(0, first.size(), first), 0);
    std::string later = "   56    0                 X\n\n\ffile: PROG.ASM    page:   2\n   57    0                 X\n";
    ASSERT_GE(s.size(), later.size());
    EXPECT_EQ(s.substr(s.size() - later.size()), later);
    EXPECT_EQ(lpage, 2);
}

// The page number of a later page's header takes 3 columns; a number of more
// digits is shown whole.
TEST_F(ListingTest, PageNumbersInThreeColumnsOrWhole) {
    struct Case {
        int page;
        const char* want;
    };
    const Case cases[] = {
        {2, "  2"}, {9, "  9"}, {10, " 10"}, {99, " 99"}, {100, "100"}, {999, "999"}, {1000, "1000"}, {123456, "123456"},
    };
    for (const Case& c : cases) {
        restart();
        lline = 100;
        lpage = c.page - 1;
        lin = 1;
        statement("X\n", {});
        EXPECT_EQ(text(), std::string("\n\ffile: PROG.ASM    page: ") + c.want + "\n    1    0                 X\n")
            << c.page;
    }
}

TEST_F(ListingTest, IncludeFileHeaderUpperCasesTheIncludeName) {
    include = 1;
    std::strcpy(inc_fn, "sub/defs.inc");
    lline = 58;
    lpage = 3;
    EXPECT_EQ(begpage(), 1);
    EXPECT_EQ(text(), "\n\ffile: DEFS.INC |Main-> PROG.ASM    page:   4\n");
    EXPECT_STREQ(inc_fn, "SUB/DEFS.INC");
    // A call that starts no page still upper-cases the name.
    std::strcpy(inc_fn, "other.inc");
    EXPECT_EQ(begpage(), 0);
    EXPECT_STREQ(inc_fn, "OTHER.INC");
}

// A symbol record: name of 33 bytes, value at 33, flags at 37.
void make_record(unsigned char* rec, const char* name, std::int32_t value, int flags) {
    std::memset(rec, 0, 39);
    std::strncpy(reinterpret_cast<char*>(rec), name, 32);
    putint(rec + 33, value);
    rec[37] = static_cast<unsigned char>(flags);
}

TEST_F(ListingTest, SymbolTableTwoEntriesARow) {
    unsigned char rec[39];
    ccnt = 0;
    make_record(rec, "START", 0x10, 0x41);
    show(rec);
    make_record(rec, "COUNT", 5, 0x20);
    show(rec);
    make_record(rec, "ENTRY", 0x12345, 0xC5);
    show(rec);
    make_record(rec, "EXT", 0, 0x08 | 0x04);
    show(rec);
    EXPECT_EQ(text(),
              "  10' START:                            "
              "   5  COUNT\n"
              "2345' ENTRY::                           "
              "   0  EXT:##\n");
    EXPECT_EQ(ccnt, 0);
    EXPECT_EQ(lline, 12);
}

TEST_F(ListingTest, SymbolEntryOfFortyColumnsEndsItsRowAlone) {
    unsigned char rec[39];
    ccnt = 0;
    std::string name(32, 'N');
    make_record(rec, name.c_str(), 1, 0x45);  // 4 + 2 + 32 + 2 = 40 columns
    show(rec);
    make_record(rec, "B", 2, 0);
    show(rec);
    EXPECT_EQ(text(), "   1' " + name + "::\n   2  B" + std::string(33, ' '));
    EXPECT_EQ(ccnt, 40);
}

}  // namespace
