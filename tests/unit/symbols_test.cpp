// The symbol table in keldsym.sym: the bytes of the file after sequences of
// lookups, appends and updates, the case rule, the first record of a name
// winning, and the fatal stops when the file cannot be created or written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "driver.h"
#include "state.h"
#include "scanner.h"
#include "symbols.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using testsupport::exit_status;
using testsupport::FileSizeLimit;

class SymbolFileTest : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch_{"symbols_test_"};
    testsupport::ListingFile listing_;

    void SetUp() override {
        keld_reset();
        ASSERT_TRUE(scratch_.ok());
        testsupport::alloc_symbol_record();
        ASSERT_NE(listing_.open(), nullptr);
    }
    void TearDown() override {
        keld_reset();  // closes the file and frees st
    }

    static void name(const char* s) { testsupport::set_stsym(s); }
    // The creator's pattern: find or append, then set value and flags.
    static void define(const char* s, std::int32_t value, std::uint16_t flags) {
        testsupport::define_symbol(s, value, flags);
    }
    static Bytes record(const char* s, std::int32_t value, std::uint16_t flags) {
        Bytes r(39, 0);
        std::memcpy(r.data(), s, std::strlen(s));
        std::uint32_t v = (std::uint32_t)value;
        for (int i = 0; i < 4; ++i) r[33 + i] = (std::uint8_t)(v >> (8 * i));
        r[37] = (std::uint8_t)flags;
        r[38] = (std::uint8_t)(flags >> 8);
        return r;
    }
    static Bytes file_bytes() { return testsupport::read_bytes("keldsym.sym"); }
    std::string listed() { return listing_.text(); }
};

TEST_F(SymbolFileTest, FirstLookupFindsNothingAndCreatesNoFile) {
    name("START");
    EXPECT_EQ(stfind(), 0);
    symbols_flush();
    EXPECT_FALSE(std::filesystem::exists("keldsym.sym"));
}

TEST_F(SymbolFileTest, RecordsInCreationOrderLittleEndian) {
    define("START", 0x100, 0x45);
    define("COUNT", -2, 0x10);
    define("LONG_NAME_OF_THIRTY_TWO_CHARS_X", 0x12345678, 0xC1);
    define("COUNT", 7, 0x10);  // updated in place
    name("START");             // a high flag byte reaches the file as it is
    ASSERT_EQ(stfind(), 1);
    stupdate(lbl_offset, lbl_value, 0x1234);
    symbols_flush();

    Bytes want;
    for (const Bytes& r : {record("START", 0x100, 0x1234), record("COUNT", 7, 0x10),
                           record("LONG_NAME_OF_THIRTY_TWO_CHARS_X", 0x12345678, 0xC1)})
        want.insert(want.end(), r.begin(), r.end());
    EXPECT_EQ(file_bytes(), want);
    EXPECT_EQ(stn, 3);
    EXPECT_EQ(sym_record(2)[0], 'L');
    EXPECT_EQ(sym_record(3), nullptr);
}

TEST_F(SymbolFileTest, LookupSetsTheLabelVariablesAndTheCurrentSymbol) {
    define("A", 11, 0x41);
    define("B", -5, 0x1A5);
    name("b");  // without -C the case of a letter does not count
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_value, -5);
    EXPECT_EQ(lbl_flag, 0x1A5);
    EXPECT_EQ(lbl_offset, 39);
    EXPECT_EQ(cur_value(), -5);
    EXPECT_EQ(cur_flags(), 0xA5);  // the current symbol keeps the low byte

    // A failed lookup changes nothing.
    name("C");
    EXPECT_EQ(stfind(), 0);
    EXPECT_EQ(lbl_value, -5);
    EXPECT_EQ(lbl_flag, 0x1A5);
    EXPECT_EQ(lbl_offset, 39);
    EXPECT_EQ(cur_value(), -5);
    EXPECT_EQ(cur_flags(), 0xA5);
}

TEST_F(SymbolFileTest, AppendLeavesValueFlagsAndCurrentSymbolAlone) {
    define("A", 11, 0x41);
    name("NEW");
    ASSERT_EQ(stfind(), 0);
    addsym();
    EXPECT_EQ(lbl_offset, 39);
    EXPECT_EQ(stn, 2);
    EXPECT_EQ(lbl_value, 11);
    EXPECT_EQ(lbl_flag, 0x41);
    EXPECT_EQ(cur_value(), 11);
    // Between append and update a lookup sees the zeros.
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_value, 0);
    EXPECT_EQ(lbl_flag, 0);
    EXPECT_EQ(cur_flags(), 0);
    EXPECT_EQ(stupdate(lbl_offset, 3, 0x20), 1);
    EXPECT_EQ(cur_value(), 3);
    EXPECT_EQ(cur_flags(), 0x20);
}

TEST_F(SymbolFileTest, CaseRule) {
    // Without -C: "abc" finds "ABC" and makes no record of its own.
    define("ABC", 1, 0x20);
    name("abc");
    EXPECT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_value, 1);

    // With -C the names are compared exactly: two records.
    casesens = 1;
    EXPECT_EQ(stfind(), 0);
    define("abc", 2, 0x20);
    name("ABC");
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_value, 1);
    name("abc");
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_value, 2);
    EXPECT_EQ(lbl_offset, 39);

    // Back without -C, the first of the two records wins.
    casesens = 0;
    name("aBc");
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_offset, 0);
    EXPECT_EQ(lbl_value, 1);
}

TEST_F(SymbolFileTest, FirstRecordOfANameWins) {
    name("X");
    stupdate(addsym(), 1, 0x20);
    name("X");
    stupdate(addsym(), 2, 0x20);  // a second record of the same name
    name("X");
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_offset, 0);
    EXPECT_EQ(lbl_value, 1);
    symbols_flush();
    Bytes want = record("X", 1, 0x20);
    Bytes second = record("X", 2, 0x20);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(file_bytes(), want);
}

// The lookups of the name just scanned give what stfind and addsym give for
// the same name in stsym, with and without -C, and stfind_at takes the
// record at its offset only when it holds that name.
TEST_F(SymbolFileTest, LookupsOfTheScannedName) {
    auto scan = [](const char* text) {
        std::vector<char> buf(text, text + std::strlen(text) + 1);
        getsym(buf.data(), 0);
    };
    scan("alpha:");
    EXPECT_EQ(stfind_scanned(), 0);
    std::int32_t alpha = addsym_scanned();
    stupdate(alpha, 5, 0x41);
    scan("L1234567890:");  // a number too long to be taken apart
    std::int32_t longer = addsym_scanned();
    stupdate(longer, 6, 0x41);
    name("ALPHA");
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_offset, alpha);
    scan("Alpha");
    ASSERT_EQ(stfind_scanned(), 1);
    EXPECT_EQ(lbl_value, 5);
    EXPECT_EQ(cur_value(), 5);
    ASSERT_EQ(stfind_at(alpha), 1);
    EXPECT_EQ(lbl_offset, alpha);
    ASSERT_EQ(stfind_at(longer), 1);  // another name there: looked up
    EXPECT_EQ(lbl_offset, alpha);
    scan("ALPH");
    EXPECT_EQ(stfind_at(alpha), 0);
    scan("l1234567890");
    ASSERT_EQ(stfind_scanned(), 1);
    EXPECT_EQ(lbl_value, 6);

    // Scanned with -C, looked up without it: folded as stfind folds stsym.
    casesens = 1;
    scan("alpha");
    casesens = 0;
    ASSERT_EQ(stfind_scanned(), 1);
    EXPECT_EQ(lbl_offset, alpha);
    casesens = 1;
    scan("alpha");
    EXPECT_EQ(stfind_scanned(), 0);
    std::int32_t lower = addsym_scanned();
    scan("ALPHA");
    ASSERT_EQ(stfind_scanned(), 1);
    EXPECT_EQ(lbl_offset, alpha);
    scan("alpha");
    ASSERT_EQ(stfind_scanned(), 1);
    EXPECT_EQ(lbl_offset, lower);
    casesens = 0;
    symbols_flush();
    Bytes want = record("ALPHA", 5, 0x41);
    Bytes second = record("L1234567890", 6, 0x41);
    Bytes third = record("alpha", 0, 0);
    want.insert(want.end(), second.begin(), second.end());
    want.insert(want.end(), third.begin(), third.end());
    EXPECT_EQ(file_bytes(), want);
}

TEST_F(SymbolFileTest, NameBytesAsTheScannerLeftThem) {
    // Bytes from 0x80 come sign-extended in stsym; the record holds their low
    // byte. Only ASCII letters fold without -C.
    stsym[0] = (signed char)0xE9;
    stsym[1] = 'x';
    stsym[2] = 0;
    stupdate(addsym(), 9, 0x40);
    stsym[1] = 'X';
    ASSERT_EQ(stfind(), 1);
    stsym[0] = (signed char)0xC9;
    EXPECT_EQ(stfind(), 0);
    symbols_flush();
    Bytes want = record("\xE9x", 9, 0x40);
    EXPECT_EQ(file_bytes(), want);
}

// Many symbols, so that the table is written back several times during the
// run, with updates that reach back to records already on disk.
TEST_F(SymbolFileTest, ManySymbolsAndLateUpdates) {
    const int N = 5000;
    std::vector<Bytes> want;
    for (int i = 0; i < N; ++i) {
        std::string s = "L" + std::to_string(i);
        define(s.c_str(), i * 3, 0x41);
        want.push_back(record(s.c_str(), i * 3, 0x41));
    }
    // Pass 2 marks every label, and a SET name first defined early changes.
    define("COUNTER", 0, 0x10);
    want.push_back(record("COUNTER", 0, 0x10));
    for (int i = 0; i < N; ++i) {
        std::string s = "l" + std::to_string(i);
        name(s.c_str());
        ASSERT_EQ(stfind(), 1) << s;
        ASSERT_EQ(lbl_offset, 39 * i);
        stupdate(lbl_offset, lbl_value, (std::uint16_t)(lbl_flag | 0x80));
        want[i] = record(("L" + std::to_string(i)).c_str(), i * 3, 0xC1);
        if (i % 7 == 0) define("COUNTER", i, 0x10);
    }
    want[N] = record("COUNTER", 4998, 0x10);
    symbols_flush();
    Bytes all;
    for (const Bytes& r : want) all.insert(all.end(), r.begin(), r.end());
    EXPECT_EQ(file_bytes(), all);
    EXPECT_EQ(stn, N + 1);
}

TEST_F(SymbolFileTest, UpdatesOfWrittenRecordsInAnyOrderReachTheFile) {
    // The records are on the file before they change; then they change out
    // of the order of the table: densely (every record, in a scrambled
    // order, which also fills the owed writes up several times) and sparsely
    // (a few records far apart).
    const int N = 6000;
    std::vector<Bytes> want;
    for (int i = 0; i < N; ++i) {
        std::string s = "S" + std::to_string(i);
        define(s.c_str(), i, 0x41);
        want.push_back(record(s.c_str(), i, 0x41));
    }
    symbols_flush();
    auto mark = [&](int i, std::uint16_t flags) {
        std::string s = "S" + std::to_string(i);
        name(s.c_str());
        ASSERT_EQ(stfind(), 1) << s;
        stupdate(lbl_offset, lbl_value, flags);
        want[i] = record(s.c_str(), i, flags);
    };
    for (int j = 0; j < N; ++j)
        mark((j * 7919) % N, 0xC1);  // 7919 is prime: every record once
    symbols_flush();
    EXPECT_EQ(file_bytes().size(), 39u * N);
    for (int i : {N - 1, 17, N / 2, 0, N - 40})
        mark(i, 0x11);
    symbols_flush();
    Bytes all;
    for (const Bytes& r : want) all.insert(all.end(), r.begin(), r.end());
    EXPECT_EQ(file_bytes(), all);
}

TEST_F(SymbolFileTest, FileThatCannotBeCreatedIsFull) {
    // A directory in the file's place, with an entry so that it stays.
    ASSERT_EQ(mkdir("keldsym.sym", 0777), 0);
    std::FILE* f = std::fopen("keldsym.sym/keep", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    name("A");
    EXPECT_EQ(stfind(), 0);
    EXPECT_EQ(exit_status([] { addsym(); }), EXIT_FATAL);
    EXPECT_EQ(listed(), "! Symbol Table Full");
}

TEST_F(SymbolFileTest, UpdateWithoutAFileIsCorrupted) {
    EXPECT_EQ(exit_status([] { stupdate(0, 0, 0); }), EXIT_FATAL);
    EXPECT_EQ(listed(), "! Symbol Table Corrupted");
}

TEST_F(SymbolFileTest, AppendsBeyondAFileSizeLimitStopTheRun) {
    int status;
    {
        FileSizeLimit limit(1000);  // room for 25 records
        status = exit_status([] {
            for (int i = 0; i < 5000; ++i) define(("S" + std::to_string(i)).c_str(), i, 0x41);
            symbols_flush();
        });
    }
    EXPECT_EQ(status, EXIT_FATAL);
    EXPECT_EQ(listed(), "! Symbol Table Full");
    // Reported once: later write-backs do not repeat it.
    symbols_flush();
    EXPECT_EQ(listed(), "! Symbol Table Full");
}

TEST_F(SymbolFileTest, UpdatesBeyondAFileSizeLimitStopTheRun) {
    for (int i = 0; i < 40; ++i) define(("S" + std::to_string(i)).c_str(), i, 0x41);
    symbols_flush();
    ASSERT_EQ(file_bytes().size(), 40u * 39);
    int status;
    {
        FileSizeLimit limit(20 * 39);
        status = exit_status([] {
            name("S30");
            ASSERT_EQ(stfind(), 1);
            stupdate(lbl_offset, lbl_value, 0xC1);
            symbols_flush();
        });
    }
    EXPECT_EQ(status, EXIT_FATAL);
    EXPECT_EQ(listed(), "! Symbol Table Corrupted");
}

}  // namespace
