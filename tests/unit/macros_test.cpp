// The macro processor on its own: the entries in the buffer and their
// lookup, parameter collection, substitution and local labels, the
// buffer limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "driver.h"
#include "state.h"
#include "macros.h"
#include "numbers.h"
#include "scanner.h"

namespace {

// mtfind by a walk along the entries' links from the first entry, with
// fldcmp: the same result as mtfind, at a cost that grows with the number
// of definitions. For checks of the buffer's entries.
int mtfind_linear() {
    if (atend(static_cast<unsigned char>(*lp)) || !mtfirst) return 0;
    for (std::uint8_t* e = mtfirst;;) {
        const char* name = reinterpret_cast<const char*>(e + 4);
        if (fldcmp(lp, name) == 0) {
            mtptr = e + 4 + std::strlen(name) + 1;
            return 1;
        }
        std::int32_t link = getint(e);
        if (link == 0) return 0;
        e = mt + link;
    }
}

class MacroTest : public ::testing::Test {
protected:
    std::FILE* out = nullptr;
    FirstField field{};  // the first field of the line that classify() saw last

    void SetUp() override { keld_reset(); alloc(MACRO_BUFFER_SIZE); }
    void TearDown() override {
        if (out) std::fclose(out);
        out = nullptr;
        keld_reset();  // frees the buffer
    }
    // A fresh zero-filled buffer of `size` bytes, laid out as pass1 does.
    void alloc(std::size_t size) {
        ASSERT_TRUE(macros_alloc(size));
        ASSERT_EQ(mtend, mt + size - 256);
    }
    void set_line(const std::string& s) {
        std::strncpy(line, s.c_str(), sizeof line - 1);
        line[sizeof line - 1] = 0;
    }
    // Classifies `s` as the pass loop does: first field, then the line start.
    int classify(const std::string& s) {
        set_line(s);
        field = first_field();
        return ::classify(field);
    }
    // Records a definition in pass 1: the MACRO line, the body and ENDM.
    void define(const std::string& head, const std::vector<std::string>& body) {
        ASSERT_EQ(classify(head), MAC_MACRO) << head;
        newmac(field.lead);
        defmode = 1;
        for (const std::string& b : body) {
            int mop = classify(b);
            if (mop == MAC_ENDM) defmode = 0;
            putmac();
        }
        ASSERT_EQ(defmode, 0) << "definition not closed";
    }
    // Invokes the macro named by `call` and returns the replayed lines,
    // substituted, up to and without the ENDM line.
    std::vector<std::string> invoke(const std::string& call) {
        std::vector<std::string> lines;
        if (classify(call) != MAC_CALL) {
            ADD_FAILURE() << "not an invocation: " << call;
            return lines;
        }
        expmode = 1;
        putparm();
        for (int guard = 0; guard < 100; ++guard) {
            getmac();
            if (classify(line) == MAC_ENDM) {
                expmode = 0;
                return lines;
            }
            replace();
            lines.emplace_back(line);
        }
        ADD_FAILURE() << "replay did not end";
        return lines;
    }
    std::string param(int k) { return mpptr[k] ? reinterpret_cast<const char*>(mpptr[k]) : "<none>"; }
};

TEST_F(MacroTest, EntriesAreLinkedInTheBufferAndFoundByIndex) {
    define("SWAP MACRO", {" XCHG\n", " ENDM\n"});
    define("Twice MACRO", {" ?1\n", " ?1\n", " endm ; done\n"});
    define("swap MACRO", {" NOP\n", " ENDM\n"});  // a second SWAP: never found
    // The first entry, at mt: link to the second, name, body lines.
    std::int32_t second = getint(mt);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mt + 4)), "SWAP");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mt + 9)), " XCHG\n");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mt + second + 4)), "TWICE");
    std::int32_t third = getint(mt + second);
    EXPECT_EQ(getint(mt + third), 0);
    EXPECT_EQ(mtprev, mt + third);

    // A name matches a whole field without regard to case; the index and
    // the walk along the links agree on the entry.
    struct Lookup {
        const char* field;
        int found;
        std::uint8_t* body;  // the first body line of the entry found
    };
    const Lookup lookups[] = {
        {"SWAP", 1, mt + 9},        {"swap ; c", 1, mt + 9}, {"TWICE\tA", 1, mt + second + 10},
        {"twice,", 0, nullptr},     {"SWAPX", 0, nullptr},   {"SWA", 0, nullptr},
        {"NOP", 0, nullptr},        {"", 0, nullptr},        {";", 0, nullptr},
    };
    for (const Lookup& c : lookups) {
        set_line(std::string(c.field) + "\n");
        lp = line;
        mtptr = nullptr;
        EXPECT_EQ(mtfind(), c.found) << c.field;
        if (c.found) {
            EXPECT_EQ(mtptr, c.body) << c.field;
        }
        mtptr = nullptr;
        EXPECT_EQ(mtfind_linear(), c.found) << c.field;
        if (c.found) {
            EXPECT_EQ(mtptr, c.body) << c.field;
        }
    }
    set_line("swap\n");
    lp = line;
    ASSERT_EQ(mtfind(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mtptr)), " XCHG\n");  // the first definition
}

TEST_F(MacroTest, ClassificationOfTheFirstAndSecondField) {
    define("M MACRO", {" ENDM\n"});
    EXPECT_EQ(classify(" ENDM\n"), MAC_ENDM);
    EXPECT_EQ(classify("x endm\n"), MAC_ENDM);
    EXPECT_EQ(classify(" MACRO\n"), MAC_MACRO);
    EXPECT_EQ(classify(" m 1,2\n"), MAC_CALL);
    EXPECT_EQ(classify("m\n"), MAC_CALL);
    EXPECT_EQ(classify("L: M\n"), MAC_CALL);
    EXPECT_EQ(classify(" M,1\n"), MAC_NONE);
    EXPECT_EQ(classify(" ENDMX\n"), MAC_NONE);
    expmode = 1;
    EXPECT_EQ(classify(" M\n"), MAC_NONE);  // no invocation inside a replay
    expmode = 0;
    defmode = 1;
    EXPECT_EQ(classify(" M\n"), MAC_NONE);
}

// Names of one to four characters and fields that share their first
// characters: a field is a call exactly when it is the whole name, in either
// case (also mixed), ended by a blank, ";" or the end of the line (also
// without a line feed); ENDM and MACRO end the same way.
TEST_F(MacroTest, ClassificationOfShortNamesAndTheirNeighbours) {
    define("A MACRO", {" ENDM\n"});
    define("ab MACRO", {" ENDM\n"});
    define("ABC MACRO", {" ENDM\n"});
    define("ABCD MACRO", {" ENDM\n"});
    define("E1 MACRO", {" ENDM\n"});
    struct Case {
        const char* line;
        int mop;
    };
    const Case cases[] = {
        {" A\n", MAC_CALL},        {" a;c\n", MAC_CALL},      {" AB\tX\n", MAC_CALL},
        {" abc\r\n", MAC_CALL},    {" ABCD 1\n", MAC_CALL},   {" e1\n", MAC_CALL},
        {" ABCDE\n", MAC_NONE},    {" AC\n", MAC_NONE},       {" A,\n", MAC_NONE},
        {" A\x80\n", MAC_NONE},    {" E\n", MAC_NONE},        {" E2\n", MAC_NONE},
        {" B\n", MAC_NONE},        {" ENDM;x\n", MAC_ENDM},   {" endm\r\n", MAC_ENDM},
        {" END\n", MAC_NONE},      {" ENDM,\n", MAC_NONE},    {"x MACRO\t1\n", MAC_MACRO},
        {" MACROS\n", MAC_NONE},   {" MAC\n", MAC_NONE},     {" A", MAC_CALL},
        {" A 1\n", MAC_CALL},      {" aB\n", MAC_CALL},      {" Abc\n", MAC_CALL},
        {" eNdM\n", MAC_ENDM},     {"x mAcRo\n", MAC_MACRO}, {" aD\n", MAC_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify(c.line), c.mop) << c.line;
}

TEST_F(MacroTest, MacroLineWithoutAPlainNameMakesNoEntry) {
    for (const char* head : {" MACRO\n", "L: MACRO\n", "A-B MACRO\n"}) {
        lerr = 0;
        ASSERT_EQ(classify(head), MAC_MACRO) << head;
        std::uint8_t* before = mtnext;
        newmac(field.lead);
        EXPECT_EQ(lerr, ERR_SYMBOL) << head;
        EXPECT_EQ(mtnext, before) << head;
        EXPECT_EQ(mtprev, nullptr) << head;
    }
    // Body lines of such a definition take room but belong to no entry; a
    // later good definition is still found.
    putmac();
    define("GOOD MACRO", {" NOP\n", " ENDM\n"});
    set_line("GOOD\n");
    lp = line;
    EXPECT_EQ(mtfind(), 1);
    EXPECT_EQ(mtfind_linear(), 1);
}

TEST_F(MacroTest, ParameterCollection) {
    define("P MACRO", {" ENDM\n"});
    std::uint8_t* end_of_entries = mtnext;
    struct Case {
        const char* call;
        std::vector<std::string> want;  // parameters 1.. (rest not given)
        int lerr;
    };
    const Case cases[] = {
        {" P\n", {}, 0},
        {" P 1 , 2\n", {"1 ", "2"}, 0},
        {" P a  b  ;c\n", {"a  b  "}, 0},
        {" P 'A,B',\"X\"\n", {"A,B", "X"}, 0},
        {" P 'IT''S'\n", {"IT'S"}, 0},
        {" P \"Q\"\"\"\n", {"Q\""}, 0},
        {" P 'A;B'\n", {"A"}, 0},
        {" P ,,3\n", {"<none>", "3"}, 0},  // one comma after the name is stepped over
        {" P 1,,3\n", {"1", "<none>", "3"}, 0},
        {" P x'y'z\n", {"xyz"}, 0},
        {" P 'open\n", {"open"}, 0},
        {" P 1,2,3,4,5,6,7,8,9,10\n", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 0},
        {" P 1,2,3,4,5,6,7,8,9,10,11\n", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, ERR_PARAMETER},
        {"L: P ,first\n", {"first"}, 0},  // one comma after the name is stepped over
    };
    for (const Case& c : cases) {
        lerr = 0;
        ASSERT_EQ(classify(c.call), MAC_CALL) << c.call;
        for (int k = 0; k < 10; ++k) mlnbr[k] = 7;
        putparm();
        for (int k = 0; k < 10; ++k) {
            std::string want = k < static_cast<int>(c.want.size()) ? c.want[k] : "<none>";
            EXPECT_EQ(param(k), want) << c.call << " parameter " << k + 1;
            EXPECT_EQ(mlnbr[k], 0);
        }
        EXPECT_EQ(lerr, c.lerr) << c.call;
        EXPECT_EQ(mtnext, end_of_entries) << "parameters must not move mtnext";
        if (mpptr[0]) {
            EXPECT_EQ(mpptr[0], end_of_entries) << c.call;
        }
    }
}

TEST_F(MacroTest, SubstitutionOfParameters) {
    define("S MACRO", {" ENDM\n"});
    classify(" S A,B,,,,,,,9TH,TEN\n");
    putparm();
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {" MOV ?1,?2\n", " MOV A,B\n"},
        {" DB ?3?4x\n", " DB x\n"},
        {" ?9 ?0\n", " 9TH TEN\n"},
        {" a?b ?\n", " a?b ?\n"},
        {"??1\n", "?A\n"},
        {"?", "?"},
        {"no change ; ?1 in a comment too\n", "no change ; A in a comment too\n"},
    };
    for (const Case& c : cases) {
        set_line(c.in);
        replace();
        EXPECT_STREQ(line, c.out) << c.in;
    }
}

TEST_F(MacroTest, LocalLabelsNumberedAcrossInvocations) {
    define("LOOPS MACRO", {"LOOP@1: DEC B\n", " JNZ LOOP@1\n", "NEXT@2: JMP NEXT@2 ; @ alone, @x\n", " ENDM\n"});
    std::vector<std::string> first = invoke(" LOOPS\n");
    std::vector<std::string> second = invoke(" LOOPS\n");
    EXPECT_EQ(first, (std::vector<std::string>{"LOOP@1: DEC B\n", " JNZ LOOP@1\n",
                                                "NEXT@2: JMP NEXT@2 ; @ alone, @x\n"}));
    EXPECT_EQ(second, (std::vector<std::string>{"LOOP@3: DEC B\n", " JNZ LOOP@3\n",
                                                 "NEXT@4: JMP NEXT@4 ; @ alone, @x\n"}));
    EXPECT_EQ(mlnext, 4);
}

TEST_F(MacroTest, LocalLabelNumbersBeyondFourDigitsGoOn) {
    define("L MACRO", {"X@0\n", " ENDM\n"});
    struct Case {
        int before;
        const char* line;
    };
    // The number after the last one, in decimal, also where a digit
    // carries into a new place or the number is the largest int.
    const Case cases[] = {{9, "X@10\n"}, {99, "X@100\n"}, {12344, "X@12345\n"}, {2147483646, "X@2147483647\n"}};
    for (const Case& c : cases) {
        mlnext = c.before;
        EXPECT_EQ(invoke(" L\n"), (std::vector<std::string>{c.line})) << c.before;
    }
}

TEST_F(MacroTest, ReplacedLineIsCutAt252Characters) {
    define("W MACRO", {" ENDM\n"});
    std::string p(200, 'p');
    classify(" W " + p + "\n");
    putparm();
    // 100 characters, then parameter 1 (200) twice: far past the limit.
    set_line(std::string(100, 'a') + "?1?1\n");
    replace();
    EXPECT_EQ(std::string(line), std::string(100, 'a') + std::string(152, 'p') + "\n");

    // A local label number needs five places: without them the '@' stands
    // alone.
    set_line(std::string(246, 'b') + "@1xyz\n");
    replace();
    EXPECT_EQ(std::string(line), std::string(246, 'b') + "@1xyz\n");
    set_line(std::string(247, 'b') + "@2xyz\n");
    replace();
    EXPECT_EQ(std::string(line), std::string(247, 'b') + "@xyz\n");
}

TEST_F(MacroTest, InvocationWithFewerParameters) {
    define("F MACRO", {" DB ?1,?2,?0\n", " ENDM\n"});
    EXPECT_EQ(invoke(" F 1\n"), (std::vector<std::string>{" DB 1,,\n"}));
}

TEST_F(MacroTest, FullBufferStopsTheRun) {
    out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    stdlst.attach(out);
    alloc(256 + 40);  // room for a few starts only
    define("B MACRO", {" ENDM\n"});
    int status = -1;
    try {
        for (int k = 0; k < 100; ++k) {
            set_line(" a body line of some length\n");
            putmac();
        }
    } catch (const KeldExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 7);
    EXPECT_LE(mtnext, mtend + 256);
    std::fflush(out);
    std::rewind(out);
    char buf[64] = {0};
    std::fread(buf, 1, sizeof buf - 1, out);
    EXPECT_STREQ(buf, "! Macro Buffer Full");
    stdlst.attach(stdout);
}

}  // namespace
