// The profile loader's line rules on small INTER.PRO files written into a
// temporary directory, the search of the current directory and PATH, the
// packing of find()'s two words, and lookup through the index against a
// plain walk over the tables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver.h"
#include "state.h"
#include "profile.h"
#include "test_support.h"

namespace {

// Drives the profile loader and the mnemonic lookup through the global tables they share. A test
// writes INTER.PRO by relative name into a scratch directory, calls profile_reset() and load(),
// then reads mnemo, code, data, form and nb_mnemo, or asks get_mnemo() for an index and find() for
// two packed words. As these tables outlive a test, keld_reset() runs before and after each one,
// and load_text() resets the profile before every load. nb_mnemo is the index of the last entry,
// not a count, so an empty table has -1.
class ProfileTest : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch_{"profile_test_"};
    std::string dir_;
    std::string old_path_;
    // Tells an unset PATH from an empty one, since old_path_ is empty in both cases.
    bool had_path_ = false;

    void SetUp() override {
        keld_reset();
        ASSERT_TRUE(scratch_.ok());
        dir_ = scratch_.path();
        if (const char* p = std::getenv("PATH")) {
            had_path_ = true;
            old_path_ = p;
        }
        // Keeps an INTER.PRO somewhere on the caller's own PATH from being loaded, which matters
        // to the test that expects no profile at all.
        setenv("PATH", "/nonexistent", 1);
    }
    void TearDown() override {
        if (had_path_) setenv("PATH", old_path_.c_str(), 1);
        keld_reset();
    }
    // The ASSERT needs a function returning void, and on failure it leaves only this helper; the
    // caller runs on.
    static void write_file(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::write_file(name, bytes));
    }
    // Returns load()'s result, the number of entries: 255 for a full table, where nb_mnemo is 254.
    int load_text(const std::string& text) {
        write_file("INTER.PRO", text);
        profile_reset();
        return load();
    }
};

struct Entry {
    const char* mnemo;
    std::uint16_t code, data, form;
};

void expect_entries(const std::vector<Entry>& want, const std::string& what) {
    // An empty list expects nb_mnemo to be -1. A wrong count stops here, before entries that were
    // not loaded are compared.
    ASSERT_EQ(nb_mnemo, (int)want.size() - 1) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_STREQ(mnemo[i], want[i].mnemo) << what << " entry " << i;
        EXPECT_EQ(code[i], want[i].code) << what << " entry " << i;
        EXPECT_EQ(data[i], want[i].data) << what << " entry " << i;
        EXPECT_EQ(form[i], want[i].form) << what << " entry " << i;
    }
}

TEST_F(ProfileTest, LineRules) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Entry> want;
    };
    // Long enough to pass the 254 characters read at a time: "A 1 1 0 ;" and 245 x's make the
    // first part, and the other 55 arrive as a line of their own without any fields.
    const std::string long_comment(300, 'x');
    // A field counts only when a space follows it, the fourth included. That is why "B 2 1 0 "
    // without a line feed fails: its last character, the space, is lost, while a second space
    // would survive. In the hex cases 12345678 keeps its low word 5678, a ninth digit is ignored,
    // and leading zeros do not use up the eight digits. The text with the NUL gives its length,
    // 24, because a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {"every line ends right after the fourth field", "NOP 00 01 00\nLDI 3E 02 01\n", {}},
        {"blank and comment-only lines are skipped",
         "\n; just a comment\n    \n   ; indented comment\nNOP 0 1 0 ; x\n",
         {{"NOP", 0, 1, 0}}},
        {"lower case, a comment giving the space",
         "nop 00 01 00 ;\nldi 3e 02 01 ; load immediate\n",
         {{"NOP", 0, 1, 0}, {"LDI", 0x3E, 2, 1}}},
        {"runs of spaces between fields, leading spaces, text after the fourth field",
         "   JMP    C3   03   02   anything here\n",
         {{"JMP", 0xC3, 3, 2}}},
        {"a malformed line ends the load",
         "A 1 1 0 \nB 1 1\nC 1 1 0 \n",
         {{"A", 1, 1, 0}}},
        {"a line of one word ends the load", "A 1 1 0 \nBWORD\nC 1 1 0 \n", {{"A", 1, 1, 0}}},
        {"a tab is part of a field, not a separator",
         "A\tB 1 1 0 \nNOP\t0 1 0 \nC 1 1 0 \n",
         {{"A\tB", 1, 1, 0}}},
        {"hex fields: suffix H, no hex digit, low 16 bits, a ninth digit",
         "X 3eH ff 1234 \nY 12345678 G 0 \nZ 123456789 0 0 \nW 0000000000FFFF 1 0 \n",
         {{"X", 0x3E, 0xFF, 0x1234}, {"Y", 0x5678, 0, 0}, {"Z", 0x5678, 0, 0}, {"W", 0xFFFF, 1, 0}}},
        {"a mnemonic of more than 10 characters is rejected, loading goes on",
         "ABCDEFGHIJK 1 1 0 \nABCDEFGHIJ 2 1 0 \n",
         {{"ABCDEFGHIJ", 2, 1, 0}}},
        {"last line without a line feed loses its last character",
         "A 1 1 0 \nB 2 1 0 ", {{"A", 1, 1, 0}}},
        {"last line without a line feed, two spaces after the fourth field",
         "A 1 1 0 \nB 2 1 0  ", {{"A", 1, 1, 0}, {"B", 2, 1, 0}}},
        {"CR-LF line ends", "A 1 1 0 \r\nB 2 1 0 ;\r\n", {{"A", 1, 1, 0}, {"B", 2, 1, 0}}},
        {"CR-LF right after the fourth field: no space follows it",
         "A 1 1 0\r\nB 2 1 0 \n", {}},
        {"a long line is read in parts of 254; its second part is malformed",
         "A 1 1 0 ;" + long_comment + "\nB 2 1 0 \n",
         {{"A", 1, 1, 0}}},
        {"a long comment-only line: its second part is malformed",
         "; " + long_comment + "\nB 2 1 0 \n", {}},
        {"a NUL byte ends the text of its line",
         std::string("A 1 1 0 \0 junk\nB 2 1 0 \n", 24),
         {{"A", 1, 1, 0}, {"B", 2, 1, 0}}},
    };
    for (const Case& c : cases) {
        load_text(c.text);
        expect_entries(c.want, c.what);
    }
}

TEST_F(ProfileTest, AtMost255EntriesAreLoaded) {
    std::string text;
    // The number is written in decimal and read as hex, so M10 gets code 10H; the codes are not
    // checked here.
    for (int i = 0; i < 300; ++i) text += "M" + std::to_string(i) + " " + std::to_string(i % 100) + " 1 0 \n";
    EXPECT_EQ(load_text(text), 255);
    EXPECT_EQ(nb_mnemo, 254);
    EXPECT_STREQ(mnemo[254], "M254");
    EXPECT_EQ(get_mnemo("M254"), 254);
    EXPECT_EQ(get_mnemo("M255"), -1);
    // The entry after the last one stays empty: M255 must not be stored even in part.
    EXPECT_EQ(mnemo[255][0], '\0');
}

TEST_F(ProfileTest, SkippedLinesDoNotCountTowardTheLimit) {
    std::string text;
    // Each round adds three lines that are skipped and one that loads, 1020 lines in all. If
    // skipped lines counted, M254 would not get in; LAST is the 256th valid line and must stay
    // out.
    for (int i = 0; i < 255; ++i) {
        text += "; comment\n\nTOOLONGMNEMONIC 1 1 0 \n";
        text += "M" + std::to_string(i) + " 1 1 0 \n";
    }
    text += "LAST 1 1 0 \n";
    load_text(text);
    EXPECT_EQ(nb_mnemo, 254);
    EXPECT_EQ(get_mnemo("M254"), 254);
    EXPECT_EQ(get_mnemo("LAST"), -1);
}

// Where loading stops, and which mnemonics the part after it (with the
// stopping line's own, when its first field is whole) would have defined.
TEST_F(ProfileTest, TheStopAndTheMnemonicsNotLoaded) {
    struct Case {
        const char* what;
        const char* text;
        long stop_line;
        const char* why;
        std::vector<std::pair<const char*, long>> unloaded;  // mnemonic, line (0: none)
    };
    const Case cases[] = {
        {"the whole file", "NOP 0 1 0 \n; end\n", 0, "", {{"NOP", 0}}},
        {"fourth field ends the line", "NOP 0 1 0 \nMOV 40 1 0\n\nPUSH_B C5 1 0 \nPOP_B C1 1 0 ;\n", 2,
         "no blank after the fourth field", {{"NOP", 0}, {"MOV", 2}, {"PUSH_B", 4}, {"POP_B", 5}}},
        {"a later malformed line defines nothing", "NOP 0 1 0 \nMOV 40\nLDI 3E\nJMP C3 3 2 \n", 2,
         "no blank after the second field", {{"MOV", 2}, {"LDI", 0}, {"JMP", 4}}},
        {"a stop at a line of one word", "NOP 0 1 0 \nNOTES\nSEE 1 1 0 \n", 2, "no blank after the first field",
         {{"NOTES", 0}, {"SEE", 3}}},
        {"the first of equal later mnemonics", "X 0 1 \nA 1 1 0 \nA 2 1 0 \n", 1, "the fourth field is missing",
         {{"X", 1}, {"A", 2}}},
        {"a long mnemonic later is skipped", "X\nABCDEFGHIJK 1 1 0 \n", 1, "no blank after the first field",
         {{"ABCDEFGHIJK", 0}}},
    };
    for (const Case& c : cases) {
        load_text(c.text);
        EXPECT_EQ(profile_stop().line, c.stop_line) << c.what;
        EXPECT_EQ(profile_stop().why, c.why) << c.what;
        for (const auto& u : c.unloaded)
            EXPECT_EQ(profile_unloaded(u.first), u.second) << c.what << ": " << u.first;
    }
    std::string full;
    for (int i = 0; i < 256; ++i)
        full += "M" + std::to_string(i) + " 1 1 0 \n";
    load_text(full + "LATE 1 1 0 \n");
    EXPECT_EQ(profile_stop().line, 256);
    EXPECT_EQ(profile_stop().why, "the table is full");
    EXPECT_EQ(profile_unloaded("M255"), 256);
    EXPECT_EQ(profile_unloaded("LATE"), 257);
    EXPECT_EQ(profile_unloaded("M254"), 0);
}

TEST_F(ProfileTest, NoProfileMeansNoInstructions) {
    profile_reset();
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(nb_mnemo, -1);
    EXPECT_EQ(find("NOP"), nullptr);
    EXPECT_EQ(get_mnemo(""), -1);
}

TEST_F(ProfileTest, FoundOnPathWhenNotInTheCurrentDirectory) {
    ASSERT_EQ(mkdir("bin1", 0777), 0);
    ASSERT_EQ(mkdir("bin2", 0777), 0);
    write_file("bin2/INTER.PRO", "FROMPATH 1 1 0 \n");
    // bin1 comes first but holds no profile, so the search has to go on to bin2.
    setenv("PATH", (dir_ + "/bin1:" + dir_ + "/bin2").c_str(), 1);
    profile_reset();
    load();
    EXPECT_EQ(get_mnemo("FROMPATH"), 0);

    // Now both places have a profile. The current directory wins, and nothing of the earlier load
    // may remain.
    write_file("INTER.PRO", "FROMCWD 1 1 0 \n");
    profile_reset();
    load();
    EXPECT_EQ(get_mnemo("FROMCWD"), 0);
    EXPECT_EQ(get_mnemo("FROMPATH"), -1);
}

TEST_F(ProfileTest, FindPacksTheTwoWords) {
    // The second word is code. The first is data - 1 with form ORed into its high byte: REL gives
    // 82H - 1 = 81H and form 2, so 0281H. BIG shows that it is no sum: 0101H with 0300H gives
    // 0301H, not 0401H.
    load_text(
        "NOP 00 01 00 ;\n"
        "REL 18 82 02 ;\n"
        "REL3 20 83 02 ;\n"
        "ZERO CD 0 FF ;\n"
        "BIG 11 0102 03 ;\n"
        "NEG 22 8000 05 ;\n"
        "HIGH 1234 03 0A ;\n");
    struct Case {
        const char* word;
        std::uint16_t w0, w1;
    };
    const Case cases[] = {
        {"NOP", 0x0000, 0x0000},
        {"REL", 0x0281, 0x0018},
        {"REL3", 0x0282, 0x0020},
        {"ZERO", 0xFFFF, 0x00CD},   // data 0: data - 1 alone
        {"BIG", 0x0301, 0x0011},    // the high byte of data - 1 joins form
        {"NEG", 0x7FFF, 0x0022},    // data negative as 16 bits: data - 1 alone
        {"HIGH", 0x0A02, 0x1234},   // code keeps its high byte
    };
    for (const Case& c : cases) {
        const std::uint16_t* w = find(c.word);
        ASSERT_NE(w, nullptr) << c.word;
        EXPECT_EQ(w[0], c.w0) << c.word;
        EXPECT_EQ(w[1], c.w1) << c.word;
        // The result is the shared mitndx buffer, so its words must be read before the next
        // find().
        EXPECT_EQ(w, mitndx);
    }
}

// The format flags are the bits 70H of DATA - 1, for DATA 1 to 7FFFH only;
// find() gives them as its third word.
TEST_F(ProfileTest, FormatFlags) {
    struct Case {
        std::uint16_t data, flags;
    };
    const Case cases[] = {
        {0x0001, 0x00}, {0x0042, FLAG_SHORT_BRANCH}, {0x00C2, FLAG_SHORT_BRANCH},
        {0x0023, FLAG_HIGH_FIRST}, {0x00A3, FLAG_HIGH_FIRST}, {0x0063, FLAG_SHORT_BRANCH | FLAG_HIGH_FIRST},
        {0x0011, FLAG_UNUSED}, {0x0071, 0x70}, {0x0083, 0x00}, {0x0141, FLAG_SHORT_BRANCH},
        {0x0000, 0x00},  // DATA 0: 16 bytes of longs, as before the flags
        {0x8000, 0x00},  // negative: DATA - 1 alone, no flags
        {0xFFF1, 0x00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry_flags(c.data), c.flags) << std::hex << c.data;
    load_text("BNE D0 42 01 ;\nLDW 21 23 02 ;\nZERO CD 00 00 ;\n");
    const std::uint16_t* w = find("BNE");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[2], FLAG_SHORT_BRANCH);
    w = find("LDW");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[2], FLAG_HIGH_FIRST);
    w = find("ZERO");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], 0xFFFF);
    EXPECT_EQ(w[2], 0);
}

// The operand that fills an instruction's last byte, when it is of kind 1.
TEST_F(ProfileTest, LastByteOperand) {
    struct Case {
        std::uint16_t word0;  // length - 1 in bits 0-3, the kinds from bit 8
        int index;
    };
    const Case cases[] = {
        {0x0141, 0},   // 2 bytes: one byte operand
        {0x0542, 1},   // 3 bytes: byte, byte
        {0x0942, -1},  // 3 bytes: byte, word: the word has the last byte
        {0x0643, 1},   // 4 bytes: word, byte
        {0x1443, 2},   // 4 bytes: dropped, byte, byte
        {0x0745, 1},   // 6 bytes: long, byte
        {0x0040, -1},  // no operand
        {0x0041, -1},  // a kind-0 operand has the last byte
        {0x0241, -1},  // a word cut to one byte
        {0x0302, -1},  // a long cut to two bytes
        {0x5544, 3},   // 5 bytes: four byte operands
        {0x5545, -1},  // 6 bytes: the fifth operand is of kind 0 (bit 15 clear)
        {0xD545, -1},  // 6 bytes: three bytes, then a long (bit 15 set) cut to two bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(last_byte_operand(c.word0), c.index) << std::hex << c.word0;
}

TEST_F(ProfileTest, TheSourceWord) {
    load_text("NOP 00 01 00 ;\nLD 01 02 01 ;\nABCDEFGHIJ 03 01 00 ;\n");
    struct Case {
        const char* text;
        int index;
    };
    // A blank, the NUL or a byte such as 80H ends the word, but a comma or semicolon belongs to
    // it, so "NOP," is not NOP.
    const Case cases[] = {
        {"nop", 0},     {"NOP", 0},          {"Nop A", 0},       {"NOP\n", 0},
        {"NOP\tA", 0},  {"NOP,", -1},        {"NOP;", -1},        {"NOPX", -1},
        {"NO", -1},     {"ld a,b", 1},       {"", -1},           {"abcdefghij", 2},
        {"ABCDEFGHIJK", -1},                 {"ABCDEFGHIJ\x80", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(get_mnemo(c.text), c.index) << c.text;
    casesens = 1;  // mnemonics ignore -C
    EXPECT_EQ(get_mnemo("nop"), 0);
    EXPECT_EQ(find("NOP,"), nullptr);
}

// The same rule for words in the statement line: at its start, in the
// middle, and so near its end that fewer than 16 bytes of it follow, with
// other printable bytes after the end of the word. Only a to z change case:
// "`" (60H) and "{" (7BH) are not "@" and "[".
TEST_F(ProfileTest, TheSourceWordInTheStatementLine) {
    // Names of 8, 9 and 10 characters share a prefix, so comparing only the first 8 would confuse
    // them.
    load_text("NOP 00 01 00 ;\nABCDEFGH 01 01 00 ;\nABCDEFGHI 02 01 00 ;\nABCDEFGHIJ 03 01 00 ;\n"
              "@B 04 01 00 ;\n[A 05 01 00 ;\n`C 06 01 00 ;\n!~ 07 01 00 ;\n");
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {
        {"nop\tZZZZZZZZZZZZZZZZ", 0}, {"NOP ZZZ", 0},     {"NOP\x7FZZ", 0},       {"NOP\x80ZZZ", 0},
        {"NOP\x20ZZ", 0},             {"NOPZ", -1},       {"NOP,ZZZ", -1},        {"abcdefgh", 1},
        {"abcdefgh\nZZZZZZZZZ", 1},   {"ABCDEFGHi ZZ", 2}, {"abcdefghij\tZZZZ", 3}, {"ABCDEFGHIJK", -1},
        {"abcdefghijZZZZZZZZZZZZ", -1}, {"@b", 4},        {"`b", -1},             {"[a", 5},
        {"{a", -1},                   {"`c", 6},          {"@C", -1},             {"!~", 7},
        {"", -1},                     {"\x21\x7E", 7},    {" NOP", -1},
    };
    for (std::size_t at : {std::size_t{0}, std::size_t{100}, sizeof line - 20, sizeof line - 12}) {
        for (const Case& c : cases) {
            std::size_t n = std::strlen(c.text);
            // Skips a text that does not fit with its NUL: 12 bytes before the end, the 15
            // characters of "abcdefghij\tZZZZ" are left out.
            if (at + n >= sizeof line) continue;
            // Q is a word character, so a lookup that takes in bytes beyond the NUL sees a longer
            // word and misses.
            std::memset(line, 'Q', sizeof line);
            std::memcpy(line + at, c.text, n);
            line[at + n] = '\0';
            EXPECT_EQ(get_mnemo(line + at), c.index) << "at " << at << ": " << c.text;
        }
    }
}

TEST_F(ProfileTest, FirstOfEqualMnemonicsWins) {
    load_text("A 1 1 0 \nB 2 1 0 \na 3 1 0 \nA 4 1 0 \n");
    // Repeated mnemonics keep their entries; only the lookup prefers the lowest index.
    EXPECT_EQ(nb_mnemo, 3);
    EXPECT_EQ(get_mnemo("A"), 0);
    EXPECT_EQ(get_mnemo("b"), 1);
    EXPECT_EQ(find("a")[1], 1);
}

// Many profiles of random short mnemonics, with repeats: every word gets the
// index that a walk from entry 0 gives.
TEST_F(ProfileTest, IndexAgreesWithALinearWalk) {
    // The fixed seed makes every run build the same profiles, so a failing round can be repeated.
    std::mt19937 rng(12345);
    const char alphabet[] = "ABCab_1";
    for (int round = 0; round < 20; ++round) {
        std::string text;
        // Up to 300 lines, so some profiles can exceed the 255 entries. Folded to upper case, the
        // alphabet gives only 5 + 25 + 125 = 155 names, so longer profiles must contain repeats.
        int lines = 1 + (int)(rng() % 300);
        for (int i = 0; i < lines; ++i) {
            int len = 1 + (int)(rng() % 3);
            std::string m;
            for (int k = 0; k < len; ++k) m += alphabet[rng() % 7];
            text += m + " " + std::to_string(i % 256) + " 1 0 \n";
        }
        load_text(text);
        // Every word of up to 3 characters of the alphabet.
        std::vector<std::string> words = {""};
        for (int len = 1; len <= 3; ++len) {
            // New words are gathered apart because growing words inside the loop would invalidate
            // its iterators. With the empty word the list reaches 1 + 7 + 49 + 343 = 400.
            std::vector<std::string> next;
            for (const std::string& w : words)
                if ((int)w.size() == len - 1)
                    for (int k = 0; k < 7; ++k) next.push_back(w + alphabet[k]);
            words.insert(words.end(), next.begin(), next.end());
        }
        for (const std::string& w : words) {
            // The table holds upper case, so the walk needs the folded word, while get_mnemo()
            // gets the word as it is.
            std::string up = w;
            for (char& ch : up)
                if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 32);
            int walk = -1;
            // The bound is inclusive because nb_mnemo is the last index; stopping at the first
            // match gives the lowest of equal entries.
            for (int i = 0; i <= nb_mnemo; ++i)
                if (up == mnemo[i]) {
                    walk = i;
                    break;
                }
            ASSERT_EQ(get_mnemo(w.c_str()), walk) << "round " << round << " word " << w;
        }
    }
}

}  // namespace
