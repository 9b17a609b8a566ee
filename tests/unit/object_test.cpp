// The object writer's items and records, written into a temporary object
// file; the write error reported once per byte that fails; and the image
// made by genasc from hand-made object files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "digest.h"
#include "driver.h"
#include "state.h"
#include "encode.h"
#include "image.h"
#include "object.h"
#include "scanner.h"
#include "statements.h"
#include "symbols.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string WRITE_ERROR = "\n\a! Write Error in Object File\n";

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text_bytes(const char* s) { return Bytes(s, s + std::strlen(s)); }

using testsupport::exit_status;
using testsupport::FileSizeLimit;

class ObjectTest : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch_{"object_test_"};
    testsupport::ListingFile listing_;
    std::FILE* lst_ = nullptr;  // listing_'s file, which some tests empty

    void SetUp() override {
        keld_reset();
        ASSERT_TRUE(scratch_.ok());
        testsupport::alloc_symbol_record();
        lst_ = listing_.open();
        ASSERT_NE(lst_, nullptr);
        pass = 2;
    }
    void TearDown() override {
        if (rel_handle >= 0) ::close(rel_handle);
        rel_handle = -1;
        keld_reset();
    }

    void open_object(const char* name = "T.OBJ") {
        rel_handle = ::open(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
        ASSERT_GE(rel_handle, 0);
    }
    static Bytes file_bytes(const char* name) { return testsupport::read_bytes(name); }
    static void write_file(const char* name, const Bytes& b) { ASSERT_TRUE(testsupport::write_file(name, b)); }
    std::string listed() { return listing_.text(); }
    static int count_errors(const std::string& s) {
        int n = 0;
        for (std::size_t p = s.find(WRITE_ERROR); p != std::string::npos; p = s.find(WRITE_ERROR, p + 1))
            ++n;
        return n;
    }
    static void define(const char* s, std::int32_t value, std::uint16_t flags) {
        testsupport::define_symbol(s, value, flags);
    }
};

TEST_F(ObjectTest, EveryItemCode) {
    struct Case {
        int item;
        std::int32_t field;
        const char* symbol;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {OBJ_BYTE, 0x1234, "", {0x34}, 1},
        {OBJ_WORD, 0x12345678, "", {0x78, 0x56}, 1},
        {OBJ_PROGNAME, 0, "PROG", Bytes{0x08} + text_bytes("PROG"), 1},
        {OBJ_EXTERNAL, (std::int32_t)0xFFFF1234u, "EXTERNAL1", Bytes{0x34, 0x12, 0x0C} + text_bytes("EXTERNAL"), 1},
        {OBJ_ENTRY, 4, "START", Bytes{0x04, 0x00, 0x09} + text_bytes("START"), 1},
        {OBJ_SIZE, 0x12345678, "", {0x78, 0x56, 0x34, 0x12}, 1},
        {OBJ_START, 0x10005, "", {0x05, 0x00}, 1},
        {OBJ_END, 0x1234, "ABC", {}, 1},
        {20, 0x1234, "ABC", {}, 0},
        {-1, 0x1234, "ABC", {}, 0},
        {1000, 0x1234, "ABC", {}, 0},
    };
    for (const Case& c : cases) {
        open_object();
        EXPECT_EQ(putrel(c.item, c.field, c.symbol), c.result) << "item " << c.item;
        ASSERT_EQ(object_flush(), 1);
        EXPECT_EQ(file_bytes("T.OBJ"), c.bytes) << "item " << c.item;
        ::close(rel_handle);
        rel_handle = -1;
    }
    EXPECT_EQ(outrel_failed, 0);
    EXPECT_EQ(listed(), "");
}

TEST_F(ObjectTest, NameRecordFromTheObjectFileName) {
    struct Case {
        const char* objfn;
        Bytes bytes;
    };
    const Case cases[] = {
        {"C:\\WORK\\PROGRAM1.OBJ", Bytes{0x0C} + text_bytes("PROGRAM1")},
        {"C:\\WORK\\PROGRAM123.OBJ", Bytes{0x0C} + text_bytes("PROGRAM1")},
        {"PROG.OBJ", Bytes{0x08} + text_bytes("PROG")},
        {"sub/dir/AB.OBJ", Bytes{0x06} + text_bytes("AB")},
        {"X:NAME.OBJ", Bytes{0x0A} + text_bytes("X:NAME")},
        {"..\\A.B.OBJ", Bytes{0x05} + text_bytes("A")},
        {".OBJ", Bytes{0x04}},
    };
    for (const Case& c : cases) {
        open_object();
        std::snprintf(objfn, sizeof objfn, "%s", c.objfn);
        putname();
        object_flush();
        EXPECT_EQ(file_bytes("T.OBJ"), c.bytes) << c.objfn;
        ::close(rel_handle);
        rel_handle = -1;
    }
}

// The layout of a whole object file: a 16-byte program PROG.OBJ with the
// entry label START at 0004 and END START.
TEST_F(ObjectTest, WholeFileWithAnEntryLabel) {
    open_object("PROG.OBJ");
    std::snprintf(objfn, sizeof objfn, "PROG.OBJ");
    define("LOOP", 0, 0xC1);
    define("START", 4, 0xC5);
    loc = 16;  // the size pass 1 counted
    putname();
    putsz();
    loc = 0;
    for (int i = 0; i < 16; ++i) genabs(0xA0 + i, 1);
    putexs();
    putend(4);
    ASSERT_EQ(object_flush(), 1);
    Bytes code;
    for (int i = 0; i < 16; ++i) code.push_back((std::uint8_t)(0xA0 + i));
    Bytes want = Bytes{0x08, 'P', 'R', 'O', 'G', 0x10, 0x00, 0x00, 0x00} + code +
                 Bytes{0x04, 0x00, 0x09, 'S', 'T', 'A', 'R', 'T', 0x04, 0x00};
    EXPECT_EQ(file_bytes("PROG.OBJ"), want);
    EXPECT_EQ(listed(), "\n");  // the closing line is written without a listing too
}

TEST_F(ObjectTest, SymbolRecordsInFileOrder) {
    open_object();
    define("PLAIN", 1, 0x41);
    define("BOTH_FLAGS_LONG_NAME", 0x12345, 0x0D);
    define("EXT", 0, 0x08);
    define("ENT", 0xFFFF, 0x45);
    define("EQUNAME", 7, 0x20);
    putexs();
    object_flush();
    Bytes want = Bytes{0x45, 0x23, 0x0C} + text_bytes("BOTH_FLA") +   // item 10 first
                 Bytes{0x45, 0x23, 0x0C} + text_bytes("BOTH_FLA") +   // then item 11
                 Bytes{0x00, 0x00, 0x07} + text_bytes("EXT") +
                 Bytes{0xFF, 0xFF, 0x07} + text_bytes("ENT");
    EXPECT_EQ(file_bytes("T.OBJ"), want);
    // The symbol file on disk is complete once the records are read back.
    EXPECT_EQ(file_bytes("keldsym.sym").size(), 5u * 39);
}

TEST_F(ObjectTest, NoEntryAndNoStartAddress) {
    open_object();
    putexs();
    putend(0);
    object_flush();
    EXPECT_EQ(file_bytes("T.OBJ"), (Bytes{0x00, 0x00}));
}

// Every write fails (a descriptor open for reading only): one message for
// each byte that is tried, none for the bytes of an item after its first
// failure.
TEST_F(ObjectTest, WriteErrorOncePerFailedByte) {
    write_file("T.OBJ", {});
    rel_handle = ::open("T.OBJ", O_RDONLY);
    ASSERT_GE(rel_handle, 0);
    struct Case {
        int item;
        const char* symbol;
        int messages;
    };
    const Case cases[] = {
        {OBJ_BYTE, "", 1},      // one byte
        {OBJ_WORD, "", 1},      // a 16-bit field stops after its first byte
        {OBJ_SIZE, "", 1},      // the 32-bit field too
        {OBJ_PROGNAME, "AB", 2},  // the length byte, then the first character
        {OBJ_PROGNAME, "", 1},  // only the length byte
        {OBJ_EXTERNAL, "NAME", 1},  // the name record follows only a written value
        {OBJ_END, "", 0},
    };
    for (const Case& c : cases) {
        std::rewind(lst_);
        ASSERT_EQ(::ftruncate(fileno(lst_), 0), 0);
        putrel(c.item, 0x1234, c.symbol);
        EXPECT_EQ(object_flush(), c.messages ? 0 : 1) << "item " << c.item;
        EXPECT_EQ(count_errors(listed()), c.messages) << "item " << c.item;
        EXPECT_EQ(listed().size(), WRITE_ERROR.size() * c.messages) << "item " << c.item;
    }
    EXPECT_EQ(outrel_failed, 1);
}

// Writes that stop in the middle of an item, also where the item spans two
// fillings of the buffer.
TEST_F(ObjectTest, WriteErrorInsideAnItem) {
    struct Case {
        rlim_t limit;
        int lead;          // single bytes before the item
        int item;
        const char* symbol;
        int messages;
        std::size_t size;  // bytes that reached the file
    };
    const Case cases[] = {
        {3, 2, OBJ_SIZE, "", 1, 3},          // the second byte of the size fails
        {4, 2, OBJ_WORD, "", 0, 4},          // written whole right up to the limit
        {5, 2, OBJ_ENTRY, "ABCD", 1, 5},     // value and length byte out, 'A' fails
        {4, 2, OBJ_ENTRY, "ABCD", 2, 4},     // the length byte fails; 'A' needs only the value
        {3, 2, OBJ_ENTRY, "ABCD", 1, 3},     // the value's high byte fails: no name record
        {65535, 65535, OBJ_SIZE, "", 1, 65535},  // the first byte of the size fails at a refill
        {65536, 65535, OBJ_SIZE, "", 1, 65536},  // the second one does, in the next filling
    };
    for (const Case& c : cases) {
        object_reset();
        std::rewind(lst_);
        ASSERT_EQ(::ftruncate(fileno(lst_), 0), 0);
        open_object();
        std::string out;
        {
            FileSizeLimit limit(c.limit);
            for (int i = 0; i < c.lead; ++i) putrel(OBJ_BYTE, i);
            putrel(c.item, 0x01020304, c.symbol);
            object_flush();
        }
        out = listed();
        EXPECT_EQ(count_errors(out), c.messages) << "limit " << c.limit << " item " << c.item;
        EXPECT_EQ(outrel_failed, c.messages ? 1 : 0);
        EXPECT_EQ(file_bytes("T.OBJ").size(), c.size) << "limit " << c.limit << " item " << c.item;
        ::close(rel_handle);
        rel_handle = -1;
    }
}

// ---- the image ----

Bytes header(const char* name, std::uint32_t size) {
    Bytes h{(std::uint8_t)(std::strlen(name) + 4)};
    h = h + text_bytes(name);
    for (int i = 0; i < 4; ++i) h.push_back((std::uint8_t)(size >> (8 * i)));
    return h;
}

TEST_F(ObjectTest, ImageHoldsExactlyTheCodeBytes) {
    Bytes code;
    for (int i = 0; i < 16; ++i) code.push_back((std::uint8_t)(i * 17));
    struct Case {
        const char* what;
        Bytes object;
        Bytes image;
    };
    const Bytes trailer{0x04, 0x00, 0x09, 'S', 'T', 'A', 'R', 'T', 0x04, 0x00};
    const Case cases[] = {
        {"16 bytes, trailer not copied", header("PROG", 16) + code + trailer, code},
        {"size 0", header("PROG", 0) + trailer, {}},
        {"negative size", header("PROG", 0x80000000u) + code, {}},
        {"fewer bytes than the header says", header("PROG", 100) + code, code},
        {"more bytes were emitted than counted", header("PROG", 4) + code,
         Bytes(code.begin(), code.begin() + 4)},
        {"the trailer follows a short code stream", header("PROG", 20) + code + trailer,
         code + Bytes(trailer.begin(), trailer.begin() + 4)},
        {"empty object file", {}, {}},
        {"header cut short", Bytes{0x08, 'P', 'R'}, {}},
        {"header too short to hold a size", Bytes{0x02, 0x05, 0x00, 0x41, 0x42}, {}},
        {"a name of 8 characters", header("PROGRAM1", 2) + Bytes{0xAA, 0xBB, 0xCC}, Bytes{0xAA, 0xBB}},
    };
    for (const Case& c : cases) {
        write_file("PROG.OBJ", c.object);
        std::snprintf(objfn, sizeof objfn, "PROG.OBJ");
        tmpfn[0] = '\0';
        genasc();
        EXPECT_EQ(file_bytes("PROG.BIN"), c.image) << c.what;
        EXPECT_FALSE(std::filesystem::exists("PROG.OBJ")) << c.what;
        EXPECT_STREQ(objfn, "PROG.BIN");
        EXPECT_STREQ(tmpfn, "PROG.OBJ");
        std::filesystem::remove("PROG.BIN");
    }
}

TEST_F(ObjectTest, ImageInTheObjectFilesDirectory) {
    ASSERT_EQ(mkdir("WORK", 0777), 0);
    write_file("WORK/PROG.OBJ", header("PROG", 1) + Bytes{0x5A});
    std::snprintf(objfn, sizeof objfn, "WORK\\PROG.OBJ");
    genasc();
    EXPECT_STREQ(objfn, "WORK\\PROG.BIN");
    EXPECT_EQ(file_bytes("WORK/PROG.BIN"), Bytes{0x5A});
    EXPECT_FALSE(std::filesystem::exists("WORK/PROG.OBJ"));
}

TEST_F(ObjectTest, ImageFailures) {
    // No object file.
    std::snprintf(objfn, sizeof objfn, "PROG.OBJ");
    testing::internal::CaptureStderr();
    EXPECT_EQ(exit_status([] { genasc(); }), EXIT_ERRORS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "! File error on object file\n");
    EXPECT_STREQ(tmpfn, "");

    // The image cannot be created: a directory in its place.
    write_file("PROG.OBJ", header("PROG", 1) + Bytes{0x5A});
    ASSERT_EQ(mkdir("PROG.BIN", 0777), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(exit_status([] { genasc(); }), EXIT_ERRORS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "! File error on image file\n");
    EXPECT_STREQ(tmpfn, "PROG.OBJ");  // the exit handler deletes it
    EXPECT_TRUE(std::filesystem::exists("PROG.OBJ"));
    std::filesystem::remove("PROG.BIN");

    // A byte cannot be written.
    Bytes code(5000, 0x11);
    write_file("PROG.OBJ", header("PROG", 5000) + code);
    std::snprintf(objfn, sizeof objfn, "PROG.OBJ");
    testing::internal::CaptureStderr();
    int status;
    {
        FileSizeLimit limit(1000);
        status = exit_status([] { genasc(); });
    }
    EXPECT_EQ(status, EXIT_ERRORS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "! File error on image file\n");
    // The incomplete image, written under a temporary name, is not left:
    // neither under its own name nor under the temporary one.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("."))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"PROG.OBJ"});
}

// The image is made only from an object file that reads back as exactly
// the bytes the writer put into it; one that another run has emptied or
// rewritten since gives the object file's error, status 1, and no image.
TEST_F(ObjectTest, ImageOnlyFromTheObjectFileAsWritten) {
    const Bytes code{0x10, 0x20, 0x30, 0x40, 0x50};
    const Bytes written = header("PROG", 5) + code + Bytes{0x00, 0x00};
    struct Case {
        const char* what;
        Bytes replaced;  // the object file's bytes when the image is made; empty: as written
        bool emptied;
    };
    const Case cases[] = {
        {"as written", {}, false},
        {"emptied", {}, true},
        {"a code byte changed", header("PROG", 5) + Bytes{0x10, 0x20, 0x31, 0x40, 0x50, 0x00, 0x00}, false},
        {"a trailer byte changed", header("PROG", 5) + code + Bytes{0x01, 0x00}, false},
        {"cut after the code", header("PROG", 5) + code, false},
        {"a byte appended", written + Bytes{0x00}, false},
    };
    for (const Case& c : cases) {
        object_reset();
        std::snprintf(objfn, sizeof objfn, "PROG.OBJ");
        open_object("PROG.OBJ");
        putname();
        putrel(OBJ_SIZE, 5);
        for (std::uint8_t b : code) putrel(OBJ_BYTE, b);
        putend(0);
        ASSERT_EQ(object_flush(), 1);
        ::close(rel_handle);
        rel_handle = -1;
        ASSERT_EQ(file_bytes("PROG.OBJ"), written) << c.what;
        if (c.emptied || !c.replaced.empty()) write_file("PROG.OBJ", c.replaced);
        tmpfn[0] = '\0';
        testing::internal::CaptureStderr();
        int status = exit_status([] { genasc(&object_written()); });
        std::string err = testing::internal::GetCapturedStderr();
        bool intact = !c.emptied && c.replaced.empty();
        EXPECT_EQ(status, intact ? -1 : EXIT_ERRORS) << c.what;
        EXPECT_EQ(err, intact ? "" : "! File error on object file\n") << c.what;
        EXPECT_EQ(std::filesystem::exists("PROG.BIN"), intact) << c.what;
        if (intact) {
            EXPECT_EQ(file_bytes("PROG.BIN"), code) << c.what;
        }
        std::filesystem::remove("PROG.BIN");
        std::filesystem::remove("PROG.OBJ");
    }
}

// The check of a byte stream does not depend on how the stream is cut.
TEST(Digest, SameForEveryCutOfTheStream) {
    Bytes bytes;
    for (int i = 0; i < 50; ++i) bytes.push_back((std::uint8_t)(i * 37 + 1));
    Digest whole;
    whole.add(bytes.data(), bytes.size());
    EXPECT_EQ(whole.length(), 50u);
    for (std::size_t a = 0; a <= bytes.size(); ++a) {
        for (std::size_t b = a; b <= bytes.size(); b += 3) {
            Digest cut;
            cut.add(bytes.data(), a);
            cut.add(bytes.data() + a, b - a);
            cut.add(bytes.data() + b, bytes.size() - b);
            EXPECT_TRUE(cut == whole) << a << " " << b;
        }
    }
    // Any other stream: one byte changed, one missing, one more, one zero
    // byte more at the end.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        Bytes changed = bytes;
        changed[i] ^= 0x01;
        Digest other;
        other.add(changed.data(), changed.size());
        EXPECT_TRUE(other != whole) << i;
    }
    Digest shorter, longer;
    shorter.add(bytes.data(), bytes.size() - 1);
    Bytes more = bytes;
    more.push_back(0);
    longer.add(more.data(), more.size());
    EXPECT_TRUE(shorter != whole);
    EXPECT_TRUE(longer != whole);
}

}  // namespace
