// The expression evaluator: precedence, arithmetic, prefix operators, the
// value type with its relocation rules, and every error it raises.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "diagnostics.h"
#include "driver.h"
#include "state.h"
#include "encode.h"
#include "expr.h"
#include "scanner.h"
#include "symbols.h"
#include "test_support.h"

namespace {

constexpr int BADNUM = ERR_NUMBER, BADEXP = ERR_EXPRESSION, REDEF = ERR_REDEFINED,
              RELOC = ERR_RELOCATION, UNDEF = ERR_UNDEFINED;
constexpr std::int32_t HERE = 0x100;  // what "$" yields in these tests

struct Case {
    const char* text;
    std::int32_t value;
    int type;
    int errors;
    int result;
};

// The operand being evaluated, its results, and a table runner; each
// fixture says how one operand is evaluated.
class ExprCases : public ::testing::Test {
protected:
    virtual int eval(const std::string& text) = 0;
    // Evaluates each case and checks result, value, type and line errors.
    template <std::size_t N>
    void run(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            int r = eval(c.text);
            std::string where = std::string("\"") + c.text + "\"";
            EXPECT_EQ(r, c.result) << where;
            EXPECT_EQ(value, c.value) << where;
            EXPECT_EQ(type, c.type) << where;
            EXPECT_EQ(lerr, c.errors) << where;
        }
    }
    std::string buf;
    std::int32_t value = 0;
    std::int16_t type = 0;
};

class ExprTest : public ExprCases {
protected:
    void SetUp() override {
        scanner_reset();
        symbols_reset();
        casesens = 0;
        lerr = 0;
        iloc = HERE;
    }
    void TearDown() override {
        iloc = 0;
        lerr = 0;
        symbols_reset();
        scanner_reset();
    }
    // Evaluates `text` as one operand; the text may be longer than `line`.
    int eval(const std::string& text) override {
        buf.assign(text.begin(), text.end());
        buf.push_back(0);
        ep = &buf[0];
        lerr = 0;
        value = 0x5A5A5A5A;
        type = 0x5A5A;
        return expr(&value, &type);
    }
};

}  // namespace

TEST_F(ExprTest, PrecedenceAndAssociation) {
    const Case cases[] = {
        {"2+3*4", 14, 0, 0, 1},
        {"(2+3)*4", 20, 0, 0, 1},
        {"10-4-3", 3, 0, 0, 1},
        {"100/10/5", 2, 0, 0, 1},
        {"1<<2<<3", 32, 0, 0, 1},
        {"8>>1>>1", 2, 0, 0, 1},
        {"1<<4+1", 32, 0, 0, 1},  // "+" binds tighter than "<<"
        {"1|2==2", 1, 0, 0, 1},   // "==" binds tighter than "|"
        {"1|2^3&4", 3, 0, 0, 1},  // & over ^ over |
        {"6&3==3", 0, 0, 0, 1},   // == over &
        {"5^1!=0", 4, 0, 0, 1},   // != over ^
        {"2<3==1", 1, 0, 0, 1},   // < over ==
        {"1<<2<5", 1, 0, 0, 1},   // << over <
        {"2==2==2", 0, 0, 0, 1},  // left to right: (1)==2
        {"2*3%4", 2, 0, 0, 1},
        {"-2*3", -6, 0, 0, 1},
        {"~1+1", -1, 0, 0, 1},    // prefix operators bind tightest
        {" 7 ", 7, 0, 0, 1},
        {"7\n", 7, 0, 0, 1},
        {"7 ; comment", 7, 0, 0, 1},
        {"( ( 1 + 2 ) )", 3, 0, 0, 1},
    };
    run(cases);
}

TEST_F(ExprTest, Arithmetic) {
    const Case cases[] = {
        {"-7/2", -3, 0, 0, 1},
        {"-7%2", -1, 0, 0, 1},
        {"7%-2", 1, 0, 0, 1},
        {"-7/-2", 3, 0, 0, 1},
        {"7/2", 3, 0, 0, 1},
        {"0FFFFH+1", 65536, 0, 0, 1},
        {"1+12345678H", 0x12345679, 0, 0, 1},
        {"7FFFFFFFH+1", INT32_MIN, 0, 0, 1},
        {"80000000H-1", 0x7FFFFFFF, 0, 0, 1},
        {"10000H*10000H", 0, 0, 0, 1},
        {"10001H*10001H", 0x20001, 0, 0, 1},
        {"0FFFFFFFFH*0FFFFFFFFH", 1, 0, 0, 1},
        {"-80000000H", INT32_MIN, 0, 0, 1},
        {"80000000H/-1", INT32_MIN, 0, 0, 1},
        {"80000000H%-1", 0, 0, 0, 1},
        {"80000000H/2", -0x40000000, 0, 0, 1},
        {"5|3", 7, 0, 0, 1},
        {"5^3", 6, 0, 0, 1},
        {"5&3", 1, 0, 0, 1},
        {"'A'+1", 66, 0, 0, 1},
        {"101B*17Q", 75, 0, 0, 1},
        {"1.5R", 0x3FC00000, 0, 0, 1},
    };
    run(cases);
}

TEST_F(ExprTest, DivisionByZeroIsALineErrorWithValueZero) {
    const Case cases[] = {
        {"5/0", 0, 0, BADEXP, 1},
        {"5%0", 0, 0, BADEXP, 1},
        {"1+5/(2-2)", 1, 0, BADEXP, 1},
        {"80000000H%0", 0, 0, BADEXP, 1},
    };
    run(cases);
}

TEST_F(ExprTest, Shifts) {
    const Case cases[] = {
        {"1<<32", 0, 0, 0, 1},
        {"1<<31", INT32_MIN, 0, 0, 1},
        {"-8>>1", -4, 0, 0, 1},
        {"-1>>40", -1, 0, 0, 1},
        {"7FFFFFFFH>>40", 0, 0, 0, 1},
        {"-5>>31", -1, 0, 0, 1},
        {"80000000H>>31", -1, 0, 0, 1},
        {"40000000H>>30", 1, 0, 0, 1},
        {"1<<256", 1, 0, 0, 1},  // the count is taken modulo 256
        {"1<<257", 2, 0, 0, 1},
        {"1<<-1", 0, 0, 0, 1},   // low byte 255
        {"-5>>-1", -1, 0, 0, 1},
        {"5>>-1", 0, 0, 0, 1},
        {"16>>0", 16, 0, 0, 1},
        {"16>>100H", 16, 0, 0, 1},
    };
    run(cases);
}

TEST_F(ExprTest, SignedComparisons) {
    const Case cases[] = {
        {"3==3", 1, 0, 0, 1},  {"3<2", 0, 0, 0, 1},  {"-1<0", 1, 0, 0, 1},
        {"0FFFFFFFFH<0", 1, 0, 0, 1},  {"80000000H<7FFFFFFFH", 1, 0, 0, 1},
        {"5<=5", 1, 0, 0, 1},  {"6<=5", 0, 0, 0, 1}, {"5>=6", 0, 0, 0, 1},
        {"5>=5", 1, 0, 0, 1},  {"6>5", 1, 0, 0, 1},  {"-6>5", 0, 0, 0, 1},
        {"5!=5", 0, 0, 0, 1},  {"5!=4", 1, 0, 0, 1},
    };
    run(cases);
}

TEST_F(ExprTest, PrefixOperators) {
    const Case cases[] = {
        {"!0", 1, 0, 0, 1},
        {"!5", 0, 0, 0, 1},
        {"~0", -1, 0, 0, 1},
        {"--5", 5, 0, 0, 1},
        {"~!0", -2, 0, 0, 1},
        {"-~0", 1, 0, 0, 1},
        {"!!7", 1, 0, 0, 1},
        {"- (2+3)", -5, 0, 0, 1},
        {"\x9c" "12H", 0x21, 0, 0, 1},
        {"\x9c" "1234H", 0x123412, 0, 0, 1},
        {"\x9c" "0", 0, 0, 0, 1},
        {"\x9c" "10012H", 0x21, 0, 0, 1},      // bits 8-15 are 0: nibbles of the low byte
        {"\x9c" "12345678H", 0x34567856, 0, 0, 1},  // bytes: the rest shifted up by 8
        {"\x9c\x9c" "12H", 0x12, 0, 0, 1},
        {"\x9c" "12H+1", 0x22, 0, 0, 1},       // binds tighter than "+"
        {"+5", 0, 0, BADEXP, 0},               // there is no prefix plus
        {"-", 0, 0, BADEXP, 0},
        {"~)", 0, 0, BADEXP, 0},
    };
    run(cases);
}

TEST_F(ExprTest, RelocationRules) {
    const Case cases[] = {
        {"$", HERE, 1, 0, 1},
        {"($)", HERE, 1, 0, 1},
        {"$+2", HERE + 2, 1, 0, 1},
        {"2+$", HERE + 2, 1, 0, 1},
        {"$-2", HERE - 2, 1, 0, 1},
        {"$-$", 0, 0, 0, 1},
        {"$+2-$", 2, 0, 0, 1},
        {"$==$", 1, 0, 0, 1},
        {"$!=$", 0, 0, 0, 1},
        {"$<=$", 1, 0, 0, 1},
        {"$>=$", 1, 0, 0, 1},
        {"$<$", 0, 0, 0, 1},
        {"$>$", 0, 0, 0, 1},
        {"1+2*3+$", HERE + 7, 1, 0, 1},
        // Against the rule: the expression fails with the computed value
        // and the relocation bits cleared.
        {"$*2", HERE * 2, 0, BADEXP, 0},
        {"2*$", HERE * 2, 0, BADEXP, 0},
        {"2-$", 2 - HERE, 0, BADEXP, 0},
        {"$+$", 2 * HERE, 0, BADEXP, 0},
        {"$/1", HERE, 0, BADEXP, 0},
        {"$%3", HERE % 3, 0, BADEXP, 0},
        {"$|0", HERE, 0, BADEXP, 0},
        {"$^0", HERE, 0, BADEXP, 0},
        {"$&0FFH", 0, 0, BADEXP, 0},
        {"$<<1", HERE << 1, 0, BADEXP, 0},
        {"$>>1", HERE >> 1, 0, BADEXP, 0},
        {"1==$", 0, 0, BADEXP, 0},
        {"$==1", 0, 0, BADEXP, 0},
        {"$-2+$", 2 * HERE - 2, 0, BADEXP, 0},
        // The swap byte as a binary operator: 0, and allowed only where "|" is.
        {"1\x9c" "2", 0, 0, 0, 1},
        {"$\x9c" "2", 0, 0, BADEXP, 0},
        // Prefix operators on a relocatable value: relocation error, absolute.
        {"-$", -HERE, 0, RELOC, 1},
        {"~$", ~HERE, 0, RELOC, 1},
        {"!$", 0, 0, RELOC, 1},
        {"-$+$", 0, 1, RELOC, 1},  // the absolute -$ plus a relocatable $
        // Swap makes the value absolute without a report.
        {"\x9c$", 0x10001, 0, 0, 1},
    };
    run(cases);
}

TEST_F(ExprTest, SyntaxErrors) {
    const Case cases[] = {
        {"", 0, 0, 0, 1},  // an empty operand is 0, absolute, without an error
        {"  ; comment", 0, 0, 0, 1},
        {"\n", 0, 0, 0, 1},
        {"5 5", 5, 0, BADEXP, 1},
        {"(1", 1, 0, BADEXP, 0},
        {"1)", 1, 0, BADEXP, 1},
        {"()", 0, 0, BADEXP, 0},
        {"1+", 1, 0, BADEXP, 0},
        {"*2", 0, 0, BADEXP, 0},
        {"=1", 0, 0, BADEXP, 0},
        {"1=2", 1, 0, BADEXP, 1},
        {"1 2+3", 1, 0, BADEXP, 1},
        {"1\x80", 1, 0, BADEXP, 1},
        {"12A+1", 13, 0, BADNUM, 1},  // the bad number is still an operand
        {"19Q/0", 0, 0, BADNUM | BADEXP, 1},
    };
    run(cases);
}

// Where the text holds no token, each question of the levels reads it again:
// a ":" that no name precedes is stepped over by one question. After "1"
// the three questions of level 8 step over three, and the one for "+" finds
// it; with four, "+" is asked for before it is reached, and is found by the
// question for "-": it stays pending, and ends the expression too early.
TEST_F(ExprTest, EachQuestionReadsTheTextAgain) {
    const Case cases[] = {
        {"1 : : : + 2", 3, 0, 0, 1},
        {"1 : : : : + 2", 1, 0, BADEXP, 1},
    };
    run(cases);
}

TEST_F(ExprTest, OperandsEndAtCommas) {
    EXPECT_EQ(eval("1,2"), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ep - &buf[0], 2);  // after the comma
    EXPECT_EQ(expr(&value, &type), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(lerr, 0);

    // An empty operand before a comma: 0, and the scan moves past the comma.
    EXPECT_EQ(eval(",7"), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(ep - &buf[0], 1);
    EXPECT_EQ(expr(&value, &type), 1);
    EXPECT_EQ(value, 7);

    // At the end of the statement the scan stays on the character that ends it.
    EXPECT_EQ(eval("3 ;x"), 1);
    EXPECT_EQ(*ep, ';');
    EXPECT_EQ(expr(&value, &type), 1);  // and the next operand is empty
    EXPECT_EQ(value, 0);
    EXPECT_EQ(lerr, 0);
}

// A constant of any radix, or a character constant, that is a whole
// operand: its value and error, the scan behind the comma that ends it or on
// the end of the statement, and the next operand read from there.
TEST_F(ExprTest, AConstantAloneIsAWholeOperand) {
    struct Whole {
        const char* text;
        std::int32_t value;
        int errors;
        int ep_after;
        std::int32_t next;  // the operand after it (0: none)
    } cases[] = {
        {"56H,9", 0x56, 0, 4, 9},
        {"307O , 1", 199, 0, 6, 1},
        {"101B\t", 5, 0, 5, 0},
        {"'A'", 65, 0, 3, 0},
        {"''',2", 39, 0, 4, 2},
        {"0FFFFFFFFH ;x", -1, 0, 11, 0},
        {"1.5R,3", 0x3FC00000, 0, 5, 3},
        {"12A,4", 12, BADNUM, 4, 4},
        {"19Q,2", 1, BADNUM, 4, 2},  // an octal constant with a 9
        {"1000000Q", -32768, BADNUM, 8, 0},  // octal overflows 16 bits
        {"4294967296", 0, 0, 10, 0},  // ten digits wrap silently
        {"21474836480", INT32_MIN, BADNUM, 11, 0},
        {"FFH,5", 0, UNDEF, 4, 5},  // no digit first: a name
        {"1BH+1,2", 28, 0, 6, 2},  // not alone: the operators read it
        {"10H 1", 16, BADEXP, 5, 0},  // nor here: the second is read, and fails it
    };
    for (const Whole& c : cases) {
        std::string where = std::string("\"") + c.text + "\"";
        char old[] = "OLD";
        getsym(old, 1);  // a name scanned before the operand
        EXPECT_EQ(eval(c.text), 1) << where;
        EXPECT_EQ(value, c.value) << where;
        EXPECT_EQ(type, 0) << where;
        EXPECT_EQ(lerr, c.errors) << where;
        EXPECT_EQ(ep - &buf[0], c.ep_after) << where;
        if (c.errors == 0) {
            EXPECT_EQ(stsym[0], 0) << where;  // the operand's scan found no name
        }
        lerr = 0;
        expr(&value, &type);
        EXPECT_EQ(value, c.next) << where;
    }
}

// A failure inside parentheses does not stop the scan before the ")": it
// is still looked for and taken when it follows, so the next operand is read
// from behind whatever token stopped the expression.
TEST_F(ExprTest, AFailureInsideParenthesesStillTakesTheClosingOne) {
    struct {
        const char* text;
        std::int32_t second;  // the next operand, read where the first one stopped
        int second_result;
        int second_errors;
    } cases[] = {
        {"($/1 * 3),0", 3, 1, BADEXP},    // "*" stays pending: the next one reads "3),0"
        {"(($/1) + 2),0", 2, 1, BADEXP},  // the inner ")" is taken, "+" stays pending
        {"(($/1)),7", 0, 1, 0},           // both are taken; the comma after them stays
                                          // unread, so the next operand is empty
    };
    for (const auto& c : cases) {
        std::string where = std::string("\"") + c.text + "\"";
        EXPECT_EQ(eval(c.text), 0) << where;  // "$/1" is against the relocation rule
        EXPECT_EQ(value, HERE) << where;
        EXPECT_EQ(type, 0) << where;
        EXPECT_EQ(lerr, BADEXP) << where;
        lerr = 0;
        EXPECT_EQ(expr(&value, &type), c.second_result) << where;
        EXPECT_EQ(value, c.second) << where;
        EXPECT_EQ(lerr, c.second_errors) << where;
    }
}

TEST_F(ExprTest, UndefinedNames) {
    const Case cases[] = {
        {"X", 0, 0, UNDEF, 1},
        {"X+1", 1, 0, UNDEF, 1},
        {"X+$", HERE, 1, UNDEF, 1},
        {"-X", 0, 0, UNDEF, 1},
    };
    run(cases);
}

TEST_F(ExprTest, NestingUpToTheLimit) {
    std::string ok = std::string(EXPR_MAX_DEPTH, '(') + "1" + std::string(EXPR_MAX_DEPTH, ')');
    EXPECT_EQ(eval(ok), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(lerr, 0);

    std::string minus = std::string(EXPR_MAX_DEPTH, '-') + "5";  // an even count
    EXPECT_EQ(eval(minus), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(lerr, 0);

    // Prefix operators and parentheses count together.
    std::string mixed;
    for (int i = 0; i < EXPR_MAX_DEPTH / 2; ++i) mixed += "~(";
    mixed += "0" + std::string(EXPR_MAX_DEPTH / 2, ')');
    EXPECT_EQ(eval(mixed), 1);
    EXPECT_EQ(value, 0);  // an even number of complements
    EXPECT_EQ(lerr, 0);
}

TEST_F(ExprTest, NestingBeyondTheLimitFails) {
    std::string parens =
        std::string(EXPR_MAX_DEPTH + 1, '(') + "1" + std::string(EXPR_MAX_DEPTH + 1, ')');
    EXPECT_EQ(eval(parens), 0);
    EXPECT_EQ(lerr, BADEXP);

    std::string minus = std::string(EXPR_MAX_DEPTH + 1, '-') + "5";
    EXPECT_EQ(eval(minus), 0);
    EXPECT_EQ(lerr, BADEXP);

    // Far deeper than any stack would take by plain recursion.
    std::string deep = std::string(1000000, '(') + "1";
    EXPECT_EQ(eval(deep), 0);
    EXPECT_EQ(lerr, BADEXP);
    std::string deep_prefix = std::string(1000000, '~') + "1";
    EXPECT_EQ(eval(deep_prefix), 0);
    EXPECT_EQ(lerr, BADEXP);

    // The count starts again with every expression.
    EXPECT_EQ(eval(std::string(EXPR_MAX_DEPTH, '(') + "2" + std::string(EXPR_MAX_DEPTH, ')')), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(lerr, 0);
}

TEST(ExprBinary, TableOfOperators) {
    struct B {
        std::int32_t l;
        int op;
        std::int32_t r;
        std::int32_t want;
    } cases[] = {
        {INT32_MIN, 13, 1, INT32_MAX},  {INT32_MAX, 12, 1, INT32_MIN},
        {INT32_MIN, 14, -1, INT32_MIN}, {-1, 10, 255, -1},
        {-1, 10, 31, -1},               {INT32_MIN, 10, 1, -0x40000000},
        {1, 11, 0x1FF, 0},              {3, 11, 0x100, 3},
        {7, 25, 9, 0},                  {1, 99, 1, 0},
        {INT32_MIN, 15, INT32_MIN, 1},  {-7, 16, INT32_MIN, -7},
    };
    for (const B& c : cases) {
        lerr = 0;
        EXPECT_EQ(binary(c.l, c.op, c.r), c.want) << c.l << " op " << c.op << " " << c.r;
        EXPECT_EQ(lerr, 0);
    }
}

// ---- operands that are symbols of the symbol table ----

namespace {

class ExprSymbolTest : public ExprCases {
protected:
    testsupport::ScratchDir scratch_{"expr_test_"};  // the symbol file goes to the current directory

    void SetUp() override {
        keld_reset();
        ASSERT_TRUE(scratch_.ok());
        testsupport::alloc_symbol_record();
        iloc = HERE;
    }
    void TearDown() override {
        keld_reset();
        iloc = 0;
    }
    static void set_name(const char* s) { testsupport::set_stsym(s); }
    // Creates or changes a symbol the way its creators do.
    static void define(const char* s, std::int32_t v, std::uint16_t flags) {
        testsupport::define_symbol(s, v, flags);
    }
    int eval(const std::string& text) override {
        buf = text;
        ep = &buf[0];
        ct = 0;
        lerr = 0;
        return expr(&value, &type);
    }
};

}  // namespace

TEST_F(ExprSymbolTest, LabelsFollowTheRelocationTable) {
    define("START", 0x40, 0x41);  // a label as pass 1 stores it
    const Case cases[] = {
        {"START", 0x40, 0x41, 0, 1},
        {"start", 0x40, 0x41, 0, 1},  // names are upper-cased without -C
        {"START+2", 0x42, 0x41, 0, 1},
        {"2+START", 0x42, 0x41, 0, 1},
        {"START-2", 0x3E, 0x41, 0, 1},
        {"START-START", 0, 0x40, 0, 1},
        {"START==START", 1, 0x40, 0, 1},
        {"$-START", HERE - 0x40, 0x40, 0, 1},
        {"START*2", 0x80, 0x40, BADEXP, 0},
        {"2-START", 2 - 0x40, 0x40, BADEXP, 0},
        {"START+START", 0x80, 0x40, BADEXP, 0},
        {"-START", -0x40, 0x40, RELOC, 1},
        {"START#", 0x40, 0x41, REDEF, 1},  // defined here, so not external
        {"START##+1", 0x41, 0x41, REDEF, 1},
    };
    run(cases);
}

TEST_F(ExprSymbolTest, FlagBytesAreSignExtendedAndGathered) {
    define("MET", 0x10, 0xC1);   // a label met in pass 2
    define("CNT", 5, 0x20);      // EQU, absolute
    define("VAR", 3, 0x10);      // SET, absolute
    define("ADDR", 0x20, 0x21);  // EQU of a relocatable value
    const Case cases[] = {
        {"MET", 0x10, (std::int16_t)0xFFC1, 0, 1},
        {"MET+1", 0x11, (std::int16_t)0xFFC1, 0, 1},
        {"CNT", 5, 0x20, 0, 1},
        {"CNT*VAR", 15, 0x30, 0, 1},
        {"ADDR+CNT", 0x25, 0x21, 0, 1},
        {"ADDR-MET", 0x10, (std::int16_t)0xFFE0, 0, 1},
        {"-ADDR", -0x20, 0x20, RELOC, 1},
        {"\x9c" "CNT", 0x50, 0x20, 0, 1},
        {"(CNT)", 5, 0x20, 0, 1},
    };
    run(cases);
}

TEST_F(ExprSymbolTest, ExternalReferences) {
    define("EXT", 99, 0x28);  // EQU of an external reference
    const Case known[] = {
        {"EXT", 0, 0x28, 0, 1},      // an external's value is 0
        {"EXT+1", 1, 0x28, 0, 1},
        {"EXT#", 0, 0x28, 0, 1},     // no report for an external written with "#"
    };
    run(known);

    // A new name written with "#": a record with value 0 and the external
    // flag, and an external reference of type 8.
    int before = stn;
    EXPECT_EQ(eval("NEW#+4"), 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(lerr, 0);
    EXPECT_EQ(stn, before + 1);
    set_name("NEW");
    ASSERT_EQ(stfind(), 1);
    EXPECT_EQ(lbl_value, 0);
    EXPECT_EQ(lbl_flag, 0x08);
    symbols_flush();
    EXPECT_EQ(std::filesystem::file_size("keldsym.sym"), (std::uintmax_t)(39 * stn));

    // The next reference, as pass 2 makes it, finds the external again:
    // no report and no new record.
    EXPECT_EQ(eval("NEW##"), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(lerr, 0);
    EXPECT_EQ(stn, before + 1);
}

TEST_F(ExprSymbolTest, UndefinedNamesWithATable) {
    define("KNOWN", 7, 0x20);
    const Case cases[] = {
        {"UNKNOWN", 0, 0, UNDEF, 1},
        {"KNOWN+UNKNOWN", 7, 0x20, UNDEF, 1},
        {"KNOWN_", 0, 0, UNDEF, 1},
    };
    run(cases);
    EXPECT_EQ(stn, 1);  // a plain reference creates no record
}

TEST_F(ExprSymbolTest, CaseIsKeptWithCasesens) {
    casesens = 1;
    define("Mixed", 11, 0x20);
    const Case cases[] = {
        {"Mixed", 11, 0x20, 0, 1},
        {"MIXED", 0, 0, UNDEF, 1},
        {"mixed", 0, 0, UNDEF, 1},
    };
    run(cases);
}

TEST_F(ExprSymbolTest, NameWithOneOperatorAndAConstant) {
    define("CNT", 5, 0x20);       // EQU, absolute
    define("START", 0x40, 0x41);  // a label
    const Case cases[] = {
        {"CNT+3", 8, 0x20, 0, 1},
        {"CNT-7", -2, 0x20, 0, 1},
        {"CNT*0FFH", 0x4FB, 0x20, 0, 1},
        {"CNT/2", 2, 0x20, 0, 1},
        {"CNT%2", 1, 0x20, 0, 1},
        {"CNT&4", 4, 0x20, 0, 1},
        {"CNT|8", 13, 0x20, 0, 1},
        {"CNT^1", 4, 0x20, 0, 1},
        {"CNT+17Q", 20, 0x20, 0, 1},
        {"CNT/0", 0, 0x20, BADEXP, 1},  // division by zero: 0, yet a whole operand
        {"START+2", 0x42, 0x41, 0, 1},
        {"START*2", 0x80, 0x40, BADEXP, 0},
        {"NONE+1", 1, 0, UNDEF, 1},
        // More pairs: from left to right while the levels do not rise.
        {"CNT*2-1", 9, 0x20, 0, 1},
        {"CNT+1+2+3", 11, 0x20, 0, 1},
        {"CNT-1*2", 3, 0x20, 0, 1},
        {"CNT*2/0", 0, 0x20, BADEXP, 1},
        {"CNT&0FH|10H^1", 0x15, 0x20, 0, 1},  // ^ binds harder than |: 5 | (10H ^ 1)
        {"START+2-1", 0x41, 0x41, 0, 1},
        {"START*2-1", 0x80, 0x40, BADEXP, 0},
    };
    run(cases);
    EXPECT_EQ(eval("CNT*2-1 , X"), 1);
    EXPECT_EQ(std::string(ep), " X");
    EXPECT_EQ(ct, T_END);
    EXPECT_EQ(number, 1);

    // The scan after it: behind the comma, the end pending, the constant's
    // value in `number`, no name.
    EXPECT_EQ(eval("CNT+3 , X"), 1);
    EXPECT_EQ(std::string(ep), " X");
    EXPECT_EQ(ct, T_END);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(stsym[0], 0);
    // A value that cannot be relocated by "*" ends the operand before its
    // end is read: the scan stays behind the constant, no token pending.
    EXPECT_EQ(eval("START*2,X"), 0);
    EXPECT_EQ(std::string(ep), ",X");
    EXPECT_EQ(ct, 0);
    EXPECT_EQ(number, 2);
    // ... unless the operator is of a lower level, whose right operand is
    // read up to the end first.
    EXPECT_EQ(eval("START|2 , X"), 0);
    EXPECT_EQ(lerr, BADEXP);
    EXPECT_EQ(std::string(ep), " X");
    EXPECT_EQ(ct, T_END);
    EXPECT_EQ(number, 2);
}

TEST_F(ExprSymbolTest, OnePairInParenthesesAndAnInvertedName) {
    define("CNT", 5, 0x20);       // EQU, absolute
    define("VAR", 3, 0x10);       // SET, absolute
    define("START", 0x40, 0x41);  // a label
    const Case cases[] = {
        {"(CNT+VAR)/2", 4, 0x30, 0, 1},
        {"(CNT<VAR)+100", 100, 0x30, 0, 1},
        {"(VAR<CNT)+100", 101, 0x30, 0, 1},
        {"(CNT>VAR)*7", 7, 0x30, 0, 1},
        {"(CNT-VAR)/0", 0, 0x30, BADEXP, 1},  // division by zero: 0, yet a whole operand
        {"(CNT+NONE)/2", 2, 0x20, UNDEF, 1},
        {"(START+CNT)/2", 0x22, 0x60, BADEXP, 0},  // a relocatable value divided
        {"(START+START)/2", 0x80, 0x40, BADEXP, 0},
        {"(START-START)+1", 1, 0x40, 0, 1},
        {"(START<START)+1", 1, 0x40, 0, 1},
        // A constant inside, operators of two characters, longer rests.
        {"(CNT+3)&0FH", 8, 0x20, 0, 1},
        {"(CNT<=VAR)+1", 1, 0x30, 0, 1},
        {"(CNT>=VAR)+1", 2, 0x30, 0, 1},
        {"(CNT==5)+1", 2, 0x20, 0, 1},
        {"(CNT!=5)+1", 1, 0x20, 0, 1},
        {"(CNT<<VAR)|1", 41, 0x30, 0, 1},
        {"(CNT+VAR)/2+1", 5, 0x30, 0, 1},
        {"(CNT+VAR)*2-1", 15, 0x30, 0, 1},
        {"(CNT>>1)+(VAR<<2)", 14, 0x30, 0, 1},
        {"(START+1)+2+3", 0x46, 0x41, 0, 1},
        {"(START+1)*2+1", 0x82, 0x40, BADEXP, 0},
        {"(CNT+VAR)", 8, 0x30, 0, 1},
        {"~CNT&0FFFFH", 0xFFFA, 0x20, 0, 1},
        {"~START&0FFH", 0xBF, 0x40, RELOC, 1},
        {"~CNT/0", 0, 0x20, BADEXP, 1},
        {"~NONE+1", 0, 0, UNDEF, 1},
    };
    run(cases);
    // The scan after it: behind the comma, the end pending, the constant's
    // value in `number`.
    EXPECT_EQ(eval("(CNT+VAR)/2 , X"), 1);
    EXPECT_EQ(std::string(ep), " X");
    EXPECT_EQ(ct, T_END);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(eval("(CNT+VAR)/2+1 , X"), 1);
    EXPECT_EQ(std::string(ep), " X");
    EXPECT_EQ(ct, T_END);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(eval("~CNT&0FFH,X"), 1);
    EXPECT_EQ(std::string(ep), "X");
    EXPECT_EQ(ct, T_END);
    EXPECT_EQ(number, 0xFF);
    // A failure inside the parentheses ends the operand behind the ")".
    EXPECT_EQ(eval("(START+START)/2,X"), 0);
    EXPECT_EQ(std::string(ep), "/2,X");
    EXPECT_EQ(ct, 0);
    // A failure of the top level's operator after them leaves the scan
    // behind the constant, one of a lower level behind the end.
    EXPECT_EQ(eval("(START+CNT)/2,X"), 0);
    EXPECT_EQ(std::string(ep), ",X");
    EXPECT_EQ(ct, 0);
    EXPECT_EQ(eval("(START+CNT)|2 , X"), 0);
    EXPECT_EQ(std::string(ep), " X");
    EXPECT_EQ(ct, T_END);
}
