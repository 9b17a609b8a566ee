// Instruction sizing and encoding against a small profile, with the bytes
// read back from an object file in a temporary directory; and the two
// emitters with their listing groups and object items.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "driver.h"
#include "state.h"
#include "encode.h"
#include "listing.h"
#include "object.h"
#include "profile.h"
#include "scanner.h"
#include "statements.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int RANGE = ERR_RANGE;

// Fields are hexadecimal: opcode byte, data byte, operand kinds. In the data byte the low bits
// give the length and the top bit marks a relative operand: 83 is 3 bytes, relative. The kinds are
// two bits per operand, lowest first: 0 writes nothing, 1 one byte, 2 two bytes, 3 four bytes. So
// 11 is binary 01 00 01: kinds 1, 0, 1.
const char PROFILE[] =
    "NOP  00 01 00 ;\n"
    "LDI  3E 02 01 ; one byte operand\n"
    "JMP  C3 03 02 ; 16-bit absolute\n"
    "JR   18 83 02 ; 16-bit relative\n"
    "SJ   19 82 02 ; relative, length cut after the low byte\n"
    "LD3  21 03 03 ; 32-bit operand cut to two bytes\n"
    "QUAD 22 05 03 ;\n"
    "ZERO CD 00 00 ; data 0: 16 bytes, all operands of kind 3\n"
    "SKIP 30 03 11 ; kinds 1, 0, 1\n"
    "TWO  40 04 05 ; kinds 1, 1, then 0\n"
    "FIVE 60 0A 80 ; kinds 0, 0, 0, 2, then 3 from bit 15\n";

class EncodeTest : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch_{"encode_test_"};
    testsupport::ListingFile listing_;

    void SetUp() override {
        keld_reset();
        ASSERT_TRUE(scratch_.ok());
        ASSERT_TRUE(testsupport::write_file("INTER.PRO", PROFILE));
        load();
        // One less than the eleven entries of PROFILE; adding an entry there changes this number
        // too.
        ASSERT_EQ(nb_mnemo, 10);
        testsupport::alloc_symbol_record();
        // Opened for reading as well, because emitted() reads the bytes back through the same
        // descriptor.
        rel_handle = ::open("T.OBJ", O_RDWR | O_CREAT | O_TRUNC, 0666);
        ASSERT_GE(rel_handle, 0);
        ASSERT_NE(listing_.open(), nullptr);
        // Pass 2 is the one that writes bytes; tests of pass 1 set it themselves.
        pass = 2;
    }
    void TearDown() override {
        ::close(rel_handle);
        rel_handle = -1;
        keld_reset();
    }

    // The object bytes written since the last call.
    Bytes emitted() {
        object_flush();
        Bytes b;
        off_t end = ::lseek(rel_handle, 0, SEEK_END);
        b.resize((std::size_t)end);
        if (end > 0) {
            EXPECT_EQ(::pread(rel_handle, b.data(), b.size(), 0), end);
        }
        EXPECT_EQ(::ftruncate(rel_handle, 0), 0);
        ::lseek(rel_handle, 0, SEEK_SET);
        return b;
    }
    std::string listed() { return listing_.text(); }
    // One statement as the pass loop hands it over: label first, then the
    // instruction at address `at`.
    int statement(const char* text, std::int32_t at) {
        std::snprintf(line, sizeof line, "%s\n", text);
        loc = at;
        lerr = 0;
        FirstField field = first_field();
        dolabel(field);
        return domach(field);
    }
};

TEST_F(EncodeTest, EveryOperandKind) {
    struct Case {
        const char* text;
        std::int32_t at;
        Bytes bytes;
        int errors;
    };
    // A relative displacement counts from the opcode byte plus the operand's full width, even when
    // the length cuts the operand: SJ 110H at 100H gives 110H - 103H = 0DH. The length limits what
    // is written: ZERO has 15 bytes after its opcode, so its fourth operand loses its high byte
    // and the fifth is not written.
    const Case cases[] = {
        {"NOP", 0, {0x00}, 0},
        {"  nop 5,6 ; operands of a 1-byte instruction are not read", 0, {0x00}, 0},
        {"NOP )))", 0, {0x00}, 0},
        {"LDI 5", 0, {0x3E, 0x05}, 0},
        {"LDI 255", 0, {0x3E, 0xFF}, 0},
        {"LDI 256", 0, {0x3E, 0x00}, RANGE},
        {"LDI -1", 0, {0x3E, 0xFF}, RANGE},
        {"LDI 1,2 text after the last operand", 0, {0x3E, 0x01}, 0},
        {"LDI", 0, {0x3E, 0x00}, 0},
        {"JMP 1234H", 0, {0xC3, 0x34, 0x12}, 0},
        {"JMP 65535", 0, {0xC3, 0xFF, 0xFF}, 0},
        {"JMP 65536", 0, {0xC3, 0x00, 0x00}, RANGE},
        {"JMP 12345H", 0, {0xC3, 0x45, 0x23}, RANGE},
        {"JMP -1", 0, {0xC3, 0xFF, 0xFF}, RANGE},
        {"JMP $", 0x10, {0xC3, 0x10, 0x00}, 0},
        {"JMP $+3", 0x10, {0xC3, 0x13, 0x00}, 0},
        {"JR 100H", 0x100, {0x18, 0xFD, 0xFF}, 0},   // displacement -3
        {"JR 0", 0x100, {0x18, 0xFD, 0xFE}, 0},      // -259, accepted
        {"JR 20000H", 0, {0x18, 0xFD, 0xFF}, RANGE}, // 1FFFD above 65535
        {"JR 10002H", 0x0, {0x18, 0xFF, 0xFF}, 0},   // exactly 65535
        {"SJ 100H", 0x100, {0x19, 0xFD}, 0},         // from one byte beyond the end
        {"SJ 110H", 0x100, {0x19, 0x0D}, 0},
        {"LD3 12345678H", 0, {0x21, 0x78, 0x56}, 0},
        {"QUAD 12345678H", 0, {0x22, 0x78, 0x56, 0x34, 0x12}, 0},
        {"QUAD -1", 0, {0x22, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"ZERO 01020304H,05060708H,090A0B0CH,0D0E0F10H,99",
         0,
         {0xCD, 0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0x0C, 0x0B, 0x0A, 0x09, 0x10, 0x0F,
          0x0E},
         0},
        {"SKIP 1,2,3", 0, {0x30, 0x01}, 0},  // the kind-0 operand uses a unit
        {"TWO 1,,3", 0, {0x40, 0x01, 0x00}, 0},
        {"TWO 7,8,)", 0, {0x40, 0x07, 0x08}, ERR_EXPRESSION},  // the dropped operand is evaluated
        {"FIVE 1,2,3,0102H,0A0B0C0DH", 0, {0x60, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}, 0},
        {"L: LDI 7", 0, {0x3E, 0x07}, 0},
        {"NOP EQU 5", 0, {0x00}, 0},  // the mnemonic comes before SET and EQU
    };
    // The label L as pass 1 left it, at the address where pass 2 meets it.
    pass = 1;
    ASSERT_EQ(statement("L: NOP", 0), 1);
    pass = 2;
    for (const Case& c : cases) {
        ASSERT_EQ(statement(c.text, c.at), 1) << c.text;
        EXPECT_EQ(emitted(), c.bytes) << c.text;
        EXPECT_EQ(lerr, c.errors) << c.text;
        // `loc` moves by the bytes really written, which for FIVE is 7 and not the profile's 10.
        EXPECT_EQ(loc, c.at + (std::int32_t)c.bytes.size()) << c.text;
        // `iloc` stays at the start of the instruction, which is why "$" in JMP $+3 at 10H gives
        // 13H.
        EXPECT_EQ(iloc, c.at) << c.text;
    }
}

TEST_F(EncodeTest, WordThatIsNoMnemonic) {
    // Punctuation directly after the name makes it another word, so "NOP," and "NOP;" do not
    // match, while "NOP )))" in the test above does.
    const char* texts[] = {"FOO 1", "NOP,", "NOP;", "DB 1", "", "; comment", "L:"};
    for (const char* t : texts) {
        // Pass 1 goes first, so that "L:" is already defined at 20H when pass 2 meets it.
        for (int p = 1; p <= 2; ++p) {
            pass = p;
            EXPECT_EQ(statement(t, 0x20), 0) << t;
            EXPECT_EQ(loc, 0x20) << t;
        }
    }
    EXPECT_EQ(emitted(), Bytes{});
}

TEST_F(EncodeTest, Pass1SizesWithoutLookingAtOperands) {
    pass = 1;
    struct Case {
        const char* text;
        int size;
    };
    // Sizes come from the data byte alone: 82 gives SJ 2, and 0 gives ZERO 16. Neither the
    // undefined X nor the stray parentheses raise an error, and 1000 is not checked against LDI's
    // one byte.
    const Case cases[] = {{"NOP", 1},          {"LDI 1000", 2}, {"JMP ))) (", 3}, {"SJ X", 2},
                          {"ZERO", 16},        {"SKIP 1,2,3", 3}, {"FIVE", 10},   {"A: QUAD 1", 5}};
    for (const Case& c : cases) {
        ASSERT_EQ(statement(c.text, 0x30), 1) << c.text;
        EXPECT_EQ(loc, 0x30 + c.size) << c.text;
        // Unlike in pass 2, `iloc` moves on together with `loc`.
        EXPECT_EQ(iloc, loc) << c.text;
        EXPECT_EQ(lerr, 0) << c.text;
    }
    EXPECT_EQ(emitted(), Bytes{});
}

TEST_F(EncodeTest, EmittersListAndWriteTheirItems) {
    list = 1;
    // A value unlike `loc`, so that the checks below show which emitter changes it.
    iloc = 0x55;
    loc = 0x10;
    genabs(0x234, 2);
    EXPECT_EQ(loc, 0x12);
    EXPECT_EQ(iloc, 0x55);  // genabs leaves iloc alone
    EXPECT_EQ(emitted(), (Bytes{0x34, 0x02}));

    // The value goes out low byte first, and `iloc` is brought up to the new `loc`, 12H + 4 = 16H.
    genrel(0x10234, 4);
    EXPECT_EQ(loc, 0x16);
    EXPECT_EQ(iloc, 0x16);
    EXPECT_EQ(emitted(), (Bytes{0x34, 0x02, 0x01, 0x00}));

    ccnt = 0;  // a fresh code field: the group is not moved to a new line
    // Only the low two bytes of the value are kept, 8001H, written as 01 80.
    genrel((std::int32_t)0xFFFF8001u, 2);
    EXPECT_EQ(emitted(), (Bytes{0x01, 0x80}));
    // Each group shows its bytes in file order and ends with a space; those of genrel() carry a
    // "'" before it.
    EXPECT_EQ(listed(), "3402 34020100' 0180' ");
}

// emit_item: the bytes of an item in its order, the relocatable words that
// the object file can hold, the relocation error for those it cannot, the
// listing in the order of the bytes, and "$" after the item.
TEST_F(EncodeTest, DataItemsInEitherByteOrder) {
    constexpr auto LOW = ByteOrder::LOW_FIRST;
    constexpr auto HIGH = ByteOrder::HIGH_FIRST;
    struct Case {
        std::int32_t value;
        int type;
        int size;
        ByteOrder order;
        Bytes bytes;
        const char* listed;
        int errors;
        std::int32_t iloc_after;  // with loc 0x10 and iloc 0x55 before
    };
    const Case cases[] = {
        {0x1234, 0, 2, LOW, {0x34, 0x12}, "3412 ", 0, 0x57},
        {0x1234, 0, 2, HIGH, {0x12, 0x34}, "1234 ", 0, 0x57},
        {0x12345678, 0, 4, HIGH, {0x12, 0x34, 0x56, 0x78}, "12345678 ", 0, 0x59},
        {0x1FF, 0, 1, HIGH, {0xFF}, "FF ", 0, 0x56},
        {0x12345678, 1, 4, LOW, {0x78, 0x56, 0x34, 0x12}, "78563412' ", 0, 0x18},
        {0x1FF, 1, 1, LOW, {0xFF}, "FF ", ERR_RELOCATION, 0x56},
        {0x1234, 1, 2, HIGH, {0x12, 0x34}, "1234 ", ERR_RELOCATION, 0x57},
        {0x1234, 0x43, 2, LOW, {0x34, 0x12}, "3412' ", 0, 0x14},  // only bits 0-1 count
    };
    list = 1;
    for (const Case& c : cases) {
        std::size_t before = listed().size();
        loc = 0x10;
        iloc = 0x55;
        lerr = 0;
        ccnt = 0;
        emit_item(c.value, c.type, c.size, c.order);
        EXPECT_EQ(emitted(), c.bytes) << c.value;
        EXPECT_EQ(listed().substr(before), c.listed) << c.value;
        EXPECT_EQ(lerr, c.errors) << c.value;
        EXPECT_EQ(loc, 0x10 + c.size) << c.value;
        EXPECT_EQ(iloc, c.iloc_after) << c.value;
    }

    // Pass 1 counts the item and emits nothing; an item past LOC_MAX is
    // refused in either pass.
    pass = 1;
    loc = 0x10;
    emit_item(0x1234, 1, 4, HIGH);
    EXPECT_EQ(loc, 0x14);
    EXPECT_EQ(iloc, 0x14);
    for (int p = 1; p <= 2; ++p) {
        pass = p;
        loc = LOC_MAX - 1;
        iloc = 0x55;
        lerr = 0;
        emit_item(0, 0, 2, LOW);
        EXPECT_EQ(loc, LOC_MAX - 1) << p;
        EXPECT_EQ(iloc, 0x55) << p;
        EXPECT_EQ(lerr, RANGE) << p;
    }
    EXPECT_EQ(emitted(), Bytes{});
}

}  // namespace
