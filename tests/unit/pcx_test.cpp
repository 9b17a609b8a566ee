// PCX reading and conversion into the raw pattern: the decoder's rules on
// small hand-made data, the cell layout, the header checks and the limits of
// the 16384-byte buffers, and the verification of a packed file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "messages.h"
#include "pack.h"
#include "pcx.h"
#include "test_support.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// verify_problem() with its reason written as the converter writes it
// (pcx::reason); true when the file holds exactly the pattern.
bool verify_file(const char* name, int written, int size) {
    std::string problem = pcx::verify_problem(name, written, size);
    if (!problem.empty()) pcx::reason("%s", problem.c_str());
    return problem.empty();
}

void put16(Bytes& v, std::size_t at, int value) {
    v[at] = static_cast<std::uint8_t>(value & 0xFF);
    v[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

Bytes header(int xmax, int ymax, int bpl, std::uint8_t bpp = 1) {
    Bytes h(128, 0);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = bpp;
    put16(h, 8, xmax);
    put16(h, 10, ymax);
    h[65] = 1;
    put16(h, 66, bpl);
    return h;
}

// `rows` rows of 40 bytes of `b` each, as runs of 40.
Bytes runs40(int rows, std::uint8_t b) {
    Bytes d;
    for (int i = 0; i < rows; i++) d.insert(d.end(), {0xE8, b});
    return d;
}

Bytes pattern(int n) { return Bytes(pcx::pattern_buffer, pcx::pattern_buffer + n); }

class PcxTest : public ::testing::Test {
protected:
    // The pictures go into a scratch directory named by their full path.
    testsupport::ScratchDir scratch_{"pcx_test_", testsupport::ScratchDir::Enter::no};
    std::string dir;

    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        dir = scratch_.path();
        std::memset(pcx::file_buffer, 0, sizeof pcx::file_buffer);
        std::memset(pcx::picture_buffer, 0, sizeof pcx::picture_buffer);
        std::memset(pcx::pattern_buffer, 0, sizeof pcx::pattern_buffer);
        std::memset(pcx::verify_buffer, 0, sizeof pcx::verify_buffer);
    }

    std::string file(const std::string& name, const Bytes& bytes) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(testsupport::write_file(path, bytes)) << path;
        return path;
    }

    // read_pcx() on `path`; `err` gets what it wrote on stderr.
    int read(const std::string& path, std::string& err) {
        testing::internal::CaptureStderr();
        int size = pcx::read_pcx(path.c_str());
        err = testing::internal::GetCapturedStderr();
        return size;
    }

    int convert(const Bytes& data, int bpl, int xmax, int ymax) {
        return pcx::convert_picture(data.data(), static_cast<std::int16_t>(bpl), static_cast<std::int16_t>(xmax),
                                    static_cast<std::int16_t>(ymax), static_cast<int>(data.size()));
    }
};

}  // namespace

// One cell (Xmax 7, 1 byte a row, 8 rows): byte m of the cell is pixel column
// m, bit 7 the top row, a bit set where the PCX bit is 0.
TEST_F(PcxTest, CellLayout) {
    struct Case {
        const char* what;
        Bytes data;
        Bytes cell;
    } cases[] = {
        {"only the top-left pixel is 0", {0x7F, 0xC7, 0xFF}, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {"only the rightmost column is 0", {0xC8, 0xFE}, {0, 0, 0, 0, 0, 0, 0, 0xFF}},
        {"the top row's left half is 0", {0x0F, 0xC7, 0xFF}, {0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0}},
        {"the left column of the bottom row", {0xC7, 0xFF, 0x7F}, {0x01, 0, 0, 0, 0, 0, 0, 0}},
        {"all pixels 0", {0xC8, 0x00}, Bytes(8, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(pcx::pattern_buffer, 0, sizeof pcx::pattern_buffer);
        ASSERT_EQ(convert(c.data, 1, 7, 8), 8);
        EXPECT_EQ(pattern(8), c.cell);
    }
}

TEST_F(PcxTest, DecoderBytes) {
    // C0 outside a run is data; C3 00 is three bytes; inside a run a byte
    // above C0 is data too; a run count with nothing after it writes nothing.
    Bytes data = {0xC0, 0xC3, 0x00, 0xC2, 0xC5, 0xC4};
    ASSERT_EQ(convert(data, 7, 7, 1), 8);
    EXPECT_EQ(Bytes(pcx::picture_buffer, pcx::picture_buffer + 8),
              (Bytes{0x3F, 0xFF, 0xFF, 0xFF, 0x3A, 0x3A, 0x00, 0x00}));
}

TEST_F(PcxTest, RowFillIsNotCarriedAndOnlyYmaxRowsAreDecoded) {
    // Rows of 2 bytes: the run of 3 completes row 0 and its third byte does
    // not count for row 1; 55 66 complete row 1; 77 is never decoded.
    Bytes data = {0xC3, 0x00, 0x55, 0x66, 0x77};
    ASSERT_EQ(convert(data, 2, 7, 2), 8);
    EXPECT_EQ(Bytes(pcx::picture_buffer, pcx::picture_buffer + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x00}));
    // Row r is read at r * 2: FF, FF, 99, then zeros.
    EXPECT_EQ(pattern(8), (Bytes{0xE0, 0xC0, 0xC0, 0xE0, 0xE0, 0xC0, 0xC0, 0xE0}));
}

TEST_F(PcxTest, WidePictureUsesTheLeftFortyCells) {
    // Xmax 639, 80 bytes a row, one band: all PCX bits 1 except row 2's
    // byte 5 (7F: pixel 40) and row 3's byte 41 (right half, all 0).
    Bytes data;
    for (int r = 0; r < 8; r++) {
        Bytes row(80, 0xFF);
        if (r == 2) row[5] = 0x7F;
        if (r == 3) row[41] = 0x00;
        for (std::uint8_t b : row) {
            if (b >= 0xC0) data.push_back(0xC1);
            data.push_back(b);
        }
    }
    ASSERT_EQ(convert(data, 80, 639, 8), 320);
    Bytes want(320, 0);
    want[5 * 8 + 0] = 0x20;  // cell 5, column 0, row 2
    EXPECT_EQ(pattern(320), want);
}

TEST_F(PcxTest, A240RowPictureLeavesItsLastRowOut) {
    // All pixels black: 9600 bytes, the 240th row (bit 0 of the last band)
    // is not decoded.
    std::string err;
    Bytes f = header(319, 239, 40);
    Bytes d = runs40(240, 0x00);
    f.insert(f.end(), d.begin(), d.end());
    ASSERT_EQ(read(file("black.pcx", f), err), 9600);
    EXPECT_EQ(err, "");
    Bytes want(9600, 0xFF);
    for (int i = 29 * 320; i < 9600; i++) want[i] = 0xFE;
    EXPECT_EQ(pattern(9600), want);
}

TEST_F(PcxTest, RowsPastTheBufferReadAsZero) {
    // 204 rows of 80 bytes fit (16320); the 26th band reads rows 200-207,
    // of which 204-207 lie past the buffer.
    Bytes data;
    for (int r = 0; r < 204; r++) data.insert(data.end(), {0xF0, 0x00, 0xE0, 0x00});
    ASSERT_EQ(convert(data, 80, 639, 204), 8320);
    Bytes want(8320, 0xFF);
    for (int i = 25 * 320; i < 8320; i++) want[i] = 0xF0;
    EXPECT_EQ(pattern(8320), want);
}

TEST_F(PcxTest, LimitsOfTheBuffers) {
    struct Case {
        int bpl, xmax, ymax, result;
    } cases[] = {
        {0, 319, 239, pcx::PCX_REFUSE_BPL},      {0xFFFF, 319, 239, pcx::PCX_REFUSE_BPL},
        {0x8000, 319, 239, pcx::PCX_REFUSE_BPL}, {40, 319, 410, pcx::PCX_REFUSE_ROWS},
        {32767, 319, 1, pcx::PCX_REFUSE_ROWS},   {40, 319, 409, pcx::PCX_REFUSE_PATTERN},
        {1, 15, 16384, pcx::PCX_REFUSE_PATTERN}, {40, 319, 408, 16320},
        {1, 7, 16384, 16384},                    {16384, 319, 1, 320},
        {40, 0xFFFF, 239, 0},                    {40, 0, 239, 0},
        {40, 6, 239, 0},                         {40, 7, 239, 240},
        {40, 32767, 239, 0},                     {40, 639, 239, 9600},
        {40, 319, 0, 0},                         {40, 319, 0xFFFF, 0},
        {40, 319, 1, 320},                       {40, 319, 8, 320},
        {40, 319, 9, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bpl " + std::to_string(c.bpl) + " xmax " + std::to_string(c.xmax) + " ymax " +
                     std::to_string(c.ymax));
        EXPECT_EQ(convert(Bytes{}, c.bpl, c.xmax, c.ymax), c.result);
    }
}

TEST_F(PcxTest, RunsThatOvershootTheirRowsStopAtTheBufferEnd) {
    // One byte a row and 16384 rows, each written as a run of 63: the runs
    // would fill 63 times the buffer; they are cut at its end.
    Bytes data;
    for (int r = 0; r < 16384; r++) data.insert(data.end(), {0xFF, 0x00});
    ASSERT_EQ(convert(data, 1, 7, 16384), 16384);
    EXPECT_EQ(pcx::picture_buffer[pcx::PCX_BUFFER_SIZE - 1], 0xFF);
}

TEST_F(PcxTest, HeaderChecksAndFileSize) {
    Bytes black = header(319, 239, 40);
    Bytes rows = runs40(240, 0x00);
    black.insert(black.end(), rows.begin(), rows.end());

    Bytes not_pcx = black;
    not_pcx[0] = 11;
    Bytes deep = black;
    deep[3] = 2;
    Bytes zero_bits = black;
    zero_bits[3] = 0;
    Bytes exact = black;
    exact.resize(16384, 0x55);  // bytes after the 239th row are not read
    Bytes over = exact;
    over.push_back(0x55);
    Bytes short_head(black.begin(), black.begin() + 100);
    Bytes no_bpl = black;
    put16(no_bpl, 66, 0);
    Bytes tall = black;
    put16(tall, 10, 500);
    Bytes long_pattern = black;
    put16(long_pattern, 10, 409);
    Bytes narrow = black;
    put16(narrow, 8, 6);
    // A 640x480 picture whose file is too long: its size and the way to a
    // 320x240 one are named, as for a picture whose rows do not fit.
    Bytes big = header(639, 479, 80);
    big.resize(16385, 0x55);

    // The rest of the refusal of a picture too large, for the file DIR/name.
    auto too_large = [&](const std::string& name) {
        return "the converter reads 320x240 pictures (pamscale -width 320 -height 240 makes one: pcxtoppm " + dir +
               "/" + name + " | pamscale -width 320 -height 240 | ppmtopgm | pgmtopbm -threshold | ppmtopcx > "
               "SMALL.PCX)\n";
    };
    struct Case {
        const char* name;
        Bytes bytes;
        int size;  // 0: refused
        std::string message;
    } cases[] = {
        {"ok.pcx", black, 9600, ""},
        {"zero.pcx", zero_bits, 9600, ""},
        {"exact.pcx", exact, 9600, ""},
        {"over.pcx", over, 0, "over.pcx is 16385 bytes long, more than 16384\n"},
        {"notpcx.pcx", not_pcx, 0, "notpcx.pcx is not a PCX file (its first byte is not 10)\n"},
        {"deep.pcx", deep, 0, "deep.pcx has more than 1 bit per pixel\n"},
        {"empty.pcx", {}, 0, "empty.pcx is empty\n"},
        {"short.pcx", short_head, 0, "short.pcx is too short for a PCX header of 128 bytes\n"},
        {"nobpl.pcx", no_bpl, 0, "nobpl.pcx: bytes per line is 0, not positive\n"},
        {"tall.pcx", tall, 0, "tall.pcx is 320x501; " + too_large("tall.pcx")},
        {"long.pcx", long_pattern, 0, "long.pcx is 320x410; " + too_large("long.pcx")},
        {"big.pcx", big, 0, "big.pcx is 640x480; " + too_large("big.pcx")},
        {"narrow.pcx", narrow, 0,
         "narrow.pcx: the picture is too small for a pattern (Xmax 6, Ymax 239: less than 8 pixels wide or no "
         "rows)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file(c.name, c.bytes), err;
        int size = read(path, err);
        if (c.size > 0) {
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_LE(size, 0);
            EXPECT_EQ(err, "pcxconv: " + dir + "/" + c.message);
        }
    }

    std::string err;
    EXPECT_LE(read(dir + "/missing.pcx", err), 0);
    EXPECT_EQ(err, "pcxconv: can't open " + dir + "/missing.pcx: No such file or directory\n");
    EXPECT_LE(read(dir, err), 0);
    EXPECT_EQ(err, "pcxconv: can't open " + dir + ": it is a directory, not a regular file\n");
}

TEST_F(PcxTest, NamesAreFoundWithoutRegardToCase) {
    Bytes f = header(7, 8, 1);
    f.insert(f.end(), {0x7F, 0xC7, 0xFF});
    file("Pic.Pcx", f);
    std::string err;
    EXPECT_EQ(read(dir + "/PIC.PCX", err), 8);
    EXPECT_EQ(pcx::pattern_buffer[0], 0x80);
}

TEST_F(PcxTest, VerificationReadsTheFileBack) {
    for (int i = 0; i < 9600; i++) pcx::pattern_buffer[i] = static_cast<std::uint8_t>(i / 700);
    Bytes packed(9600);
    int len = pcx::pack_pattern(pcx::pattern_buffer, packed.data(), 9600);
    ASSERT_GT(len, 0);
    packed.resize(static_cast<std::size_t>(len));
    std::string good = file("good.bin", packed);

    std::string err;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(verify_file(good.c_str(), len, 9600));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    Bytes changed = packed;
    changed[10] ^= 1;
    Bytes longer = packed;
    longer.insert(longer.end(), {0x41, 0x42});
    Bytes bad_head = packed;
    bad_head[2] = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        int written;
        std::string message;
    } cases[] = {
        {"changed.bin", changed, len, "does not expand to the pattern"},
        {"short.bin", Bytes(packed.begin(), packed.end() - 1), len,
         "reads back as " + std::to_string(len - 1) + " bytes, " + std::to_string(len) + " were written"},
        {"longer.bin", longer, len + 2, "does not expand to the pattern"},
        {"head.bin", bad_head, len, "does not begin with the packed-file header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file(c.name, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(verify_file(path.c_str(), c.written, 9600));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "pcxconv: verification failed: " + path + " " + c.message + "\n");
    }

    testing::internal::CaptureStderr();
    EXPECT_FALSE(verify_file("/dev/null", len, 9600));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pcxconv: verification failed: /dev/null is not a regular file and can't be read back\n");
}

// The warnings for pictures that are converted although they are not what the
// device shows: the size as the converter reads it (Xmax + 1 by Ymax + 1) and
// what the conversion does with it.
TEST(PcxWarnings, PictureSizes) {
    struct Case {
        int xmax, ymax;
        const char* text;  // after "P is WxH pixels, not 320x240: "; nullptr: no warning
    } cases[] = {
        {319, 239, nullptr},
        {99, 49, "its bands are 12 cells wide, not 40 (the last 4 columns are cut); it has 7 bands, not 30; "
                 "the last band is filled with blank rows; the pattern is 672 bytes, not 9600"},
        {639, 199, "the columns from 320 on are cut; it has 25 bands, not 30; the pattern is 8000 bytes, not 9600"},
        {320, 239, "the columns from 320 on are cut"},
        {318, 239, "its bands are 39 cells wide, not 40 (the last 7 columns are cut); the pattern is 9360 bytes, "
                   "not 9600"},
        {8, 239, "its bands are 1 cell wide, not 40 (the last column is cut); the pattern is 240 bytes, not 9600"},
        {319, 240, "the rows from 240 on are cut"},
        {319, 48, "the rows from 48 on are cut; it has 6 bands, not 30; the pattern is 1920 bytes, not 9600"},
        {319, 249, "it has 32 bands, not 30; the last band is filled with blank rows; the pattern is 10240 bytes, "
                   "not 9600"},
        {319, 399, "it has 50 bands, not 30; the pattern is 16000 bytes, not 9600"},
        {7, 1, "its bands are 1 cell wide, not 40; it has 1 band, not 30; the last band is filled with blank "
               "rows; the pattern is 8 bytes, not 9600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.xmax) + ", " + std::to_string(c.ymax));
        const auto x = static_cast<std::int16_t>(c.xmax), y = static_cast<std::int16_t>(c.ymax);
        const int size = 8 * pcx::pattern_cells(x) * pcx::pattern_bands(y);
        const std::string size_text = std::to_string(c.xmax + 1) + "x" + std::to_string(c.ymax + 1);
        EXPECT_EQ(pcx::size_warning("P", x, y, size),
                  c.text ? "P is " + size_text + " pixels, not 320x240: " + c.text : std::string());
    }
}

TEST(PcxWarnings, Planes) {
    EXPECT_EQ(pcx::planes_warning("P", 0), "");
    EXPECT_EQ(pcx::planes_warning("P", 1), "");
    EXPECT_EQ(pcx::planes_warning("P", 4),
              "P has 4 planes, not 1: their lines are read as rows in turn, so the pattern mixes the planes and "
              "holds only the top 1/4 of the picture");
}
