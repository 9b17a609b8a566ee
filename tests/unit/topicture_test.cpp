// The way back from a pattern to a picture: the rows of dots, the PCX file
// written for a pattern (byte by byte on small cases, and read back by the
// converter), the pattern file reader, the PNG read back with libpng pixel by
// pixel, and the round trip of every picture of the test fixtures and the
// demo through the commands, raw and packed.
#include <gtest/gtest.h>
#include <png.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pack.h"
#include "pcx.h"
#include "pcx_support.h"
#include "test_support.h"
#include "topicture.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int N = pcx::SCREEN_PATTERN_SIZE;

// The pattern byte that holds dot (x, y), and its bit.
std::size_t byte_of(int x, int y) { return static_cast<std::size_t>(((y / 8) * 40 + x / 8) * 8 + x % 8); }
int bit_of(int y) { return 7 - y % 8; }
bool lit(const Bytes& p, int x, int y) { return (p[byte_of(x, y)] >> bit_of(y)) & 1; }
void light(Bytes& p, int x, int y) { p[byte_of(x, y)] = static_cast<std::uint8_t>(p[byte_of(x, y)] | (1 << bit_of(y))); }

Bytes hex(const std::string& text) {
    Bytes b;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            i++;
            continue;
        }
        b.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return b;
}

// Random patterns: dots lit with the given chance, row 239 included or not.
Bytes random_pattern(std::mt19937& rng, int percent, bool last_row) {
    Bytes p(N, 0);
    std::uniform_int_distribution<int> d(0, 99);
    for (int y = 0; y < (last_row ? 240 : 239); y++)
        for (int x = 0; x < 320; x++)
            if (d(rng) < percent) light(p, x, y);
    return p;
}

// The picture of a PNG file read with libpng: width, height, bit depth,
// colour type and the rows as stored (1-bit rows: 40 bytes each).
struct PngPicture {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = -1;
    std::vector<Bytes> rows;
};

bool read_png(const std::string& path, PngPicture* pic) {
    return testsupport::with_png(path, false, [&](png_structp png, png_infop info) {
        png_read_info(png, info);
        pic->width = png_get_image_width(png, info);
        pic->height = png_get_image_height(png, info);
        pic->depth = png_get_bit_depth(png, info);
        pic->colour = png_get_color_type(png, info);
        pic->rows.assign(pic->height, Bytes(png_get_rowbytes(png, info)));
        for (Bytes& row : pic->rows) png_read_row(png, row.data(), nullptr);
        png_read_end(png, nullptr);
    });
}

// Every pixel of the PNG file against the pattern, as the drawing had it:
// black (a bit 0) where a dot is lit, white where it is not. It is 320 wide
// and 8 rows a band high, with a white row more below when the pattern's last
// row has a lit dot (the converter does not read a picture's last row).
void expect_png_shows(const std::string& path, const Bytes& pattern) {
    PngPicture pic;
    ASSERT_TRUE(read_png(path, &pic)) << path;
    const int rows = static_cast<int>(pattern.size() / 320 * 8);
    bool last_lit = false;
    for (int x = 0; x < 320; x++) last_lit = last_lit || lit(pattern, x, rows - 1);
    ASSERT_EQ(pic.width, 320u);
    ASSERT_EQ(pic.height, static_cast<png_uint_32>(rows + (last_lit ? 1 : 0)));
    EXPECT_EQ(pic.depth, 1);
    EXPECT_EQ(pic.colour, PNG_COLOR_TYPE_GRAY);
    int wrong = 0;
    for (int y = 0; y < static_cast<int>(pic.height); y++)
        for (int x = 0; x < 320; x++) {
            const bool black = !((pic.rows[y][x / 8] >> (7 - x % 8)) & 1);
            if (black != (y < rows && lit(pattern, x, y)) && wrong++ < 5)
                ADD_FAILURE() << path << ": pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0);
}

class ToPictureTest : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch_{"topicture_test_"};

    void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

    // pcxconv_main() with these arguments; its streams go to `out` and `err`.
    int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
        return testsupport::run_pcxconv(std::move(args), out, err);
    }
};

}  // namespace

TEST(PatternRow, DotsOfOneRow) {
    Bytes p(N, 0);
    light(p, 0, 0);
    light(p, 15, 0);
    light(p, 319, 0);
    light(p, 8, 9);
    light(p, 319, 239);
    std::uint8_t row[40];
    pcx::pattern_row(p.data(), 0, row);
    EXPECT_EQ(row[0], 0x80);
    EXPECT_EQ(row[1], 0x01);
    EXPECT_EQ(row[39], 0x01);
    for (int k = 2; k < 39; k++) EXPECT_EQ(row[k], 0) << k;
    pcx::pattern_row(p.data(), 9, row);
    EXPECT_EQ(row[1], 0x80);
    pcx::pattern_row(p.data(), 239, row);
    EXPECT_EQ(row[39], 0x01);
    // Cell 1 of band 1, column 0, bit 6: dot (8, 9).
    EXPECT_EQ(p[(40 + 1) * 8], 0x40);
}

// The header fields and the run-length lines, worked out by hand.
TEST(PatternToPcx, HeaderAndLines) {
    Bytes blank(N, 0);
    Bytes pcx_file = pcx::pattern_to_pcx(blank.data());
    ASSERT_EQ(pcx_file.size(), 128u + 240 * 2);
    Bytes head = hex("0A 05 01 01 0000 0000 3F01 EF00 4800 4800 000000 FFFFFF");
    EXPECT_EQ(Bytes(pcx_file.begin(), pcx_file.begin() + 22), head);
    for (int i = 22; i < 128; i++) {
        std::uint8_t want = i == 65 ? 1 : i == 66 ? 40 : i == 68 ? 1 : 0;
        EXPECT_EQ(pcx_file[i], want) << "header byte " << i;
    }
    for (int y = 0; y < 240; y++) {
        EXPECT_EQ(pcx_file[128 + 2 * y], 0xE8) << y;  // a run of 40
        EXPECT_EQ(pcx_file[129 + 2 * y], 0xFF) << y;  // of unlit dots
    }

    // Row 0: dot 0 lit (7F, below C0: itself), dot 15 lit (FE: a run of
    // one, since FE would read as a count), then 38 bytes FF.
    Bytes p(N, 0);
    light(p, 0, 0);
    light(p, 15, 0);
    pcx_file = pcx::pattern_to_pcx(p.data());
    EXPECT_EQ(Bytes(pcx_file.begin() + 128, pcx_file.begin() + 133), hex("7F C1FE E6FF"));
    EXPECT_EQ(pcx_file.size(), 128u + 5 + 239 * 2);
    // A byte C0 is written as a run of one as well (a run count for other
    // readers); and runs never cross into the next line.
    Bytes q(N, 0);
    for (int x = 2; x < 8; x++) light(q, x, 1);           // row 1, byte 0: C0
    for (int x = 8; x < 320; x++) light(q, x, 1);         // the rest of row 1: 00
    for (int x = 0; x < 320; x++) light(q, x, 2);         // row 2: 40 x 00
    pcx_file = pcx::pattern_to_pcx(q.data());
    EXPECT_EQ(Bytes(pcx_file.begin() + 130, pcx_file.begin() + 136), hex("C1C0 E700 E800"));

    // A lit dot on row 239, which the converter does not read from a
    // 320x240 picture: Ymax 240, and a blank row 240 below.
    Bytes last(N, 0);
    light(last, 100, 239);
    EXPECT_TRUE(pcx::last_row_lit(last.data()));
    EXPECT_FALSE(pcx::last_row_lit(p.data()));
    pcx_file = pcx::pattern_to_pcx(last.data());
    EXPECT_EQ(pcx_file[10], 0xF0);
    EXPECT_EQ(pcx_file[11], 0x00);
    ASSERT_EQ(pcx_file.size(), 128u + 239 * 2 + 6 + 2);
    // Row 239: 12 bytes FF, F7 (dot 100 is bit 3 of byte 12), 27 bytes FF.
    EXPECT_EQ(Bytes(pcx_file.end() - 8, pcx_file.end()), hex("CCFF C1F7 DBFF E8FF"));
}

// The converter reads every PCX file written for a pattern back as that
// pattern, whatever its dots; files past its 16384 bytes are the exception
// (patterns of many single dots).
TEST_F(ToPictureTest, ConverterReadsThePcxBackAsThePattern) {
    std::mt19937 rng(1999);
    int read_back = 0, too_large = 0;
    for (int percent : {0, 1, 5, 20, 50, 80, 95, 100})
        for (bool last_row : {false, true}) {
            SCOPED_TRACE(std::to_string(percent) + "% lit, last row " + (last_row ? "too" : "not"));
            Bytes p = random_pattern(rng, percent, last_row);
            Bytes pcx_file = pcx::pattern_to_pcx(p.data());
            if (pcx_file.size() > 16384) {
                too_large++;
                continue;
            }
            ASSERT_TRUE(testsupport::write_file("P.PCX", pcx_file));
            // As at the start of a run: rows that are not decoded read as 0.
            std::memset(pcx::picture_buffer, 0, sizeof pcx::picture_buffer);
            testing::internal::CaptureStderr();
            int size = pcx::read_pcx("P.PCX");
            std::string err = testing::internal::GetCapturedStderr();
            ASSERT_EQ(size, N);
            EXPECT_EQ(Bytes(pcx::pattern_buffer, pcx::pattern_buffer + N), p);
            // The 320x241 picture is told as such when it is converted.
            EXPECT_EQ(err.empty(), !pcx::last_row_lit(p.data())) << err;
            read_back++;
        }
    EXPECT_EQ(read_back + too_large, 16);
    EXPECT_GE(read_back, 12);
}

TEST_F(ToPictureTest, PatternFilesRawAndPacked) {
    std::mt19937 rng(7);
    Bytes p = random_pattern(rng, 3, true);
    // Raw: the 9600 bytes as they are. Packed: the packer's file, and one
    // whose escape byte is FF (which the packer never chooses).
    Bytes packed(N);
    int len = pcx::pack_pattern(p.data(), packed.data(), N);
    ASSERT_GT(len, 0);
    packed.resize(static_cast<std::size_t>(len));
    Bytes escape_ff = hex("50 57 AA 55 FF 50 57");
    for (std::uint8_t b : p) {
        escape_ff.push_back(b);
        if (b == 0xFF) escape_ff.push_back(0);
    }
    for (const Bytes& file : {p, packed, escape_ff}) {
        SCOPED_TRACE(file.size());
        ASSERT_TRUE(testsupport::write_file("IN.PAT", file));
        std::memset(pcx::pattern_buffer, 0, sizeof pcx::pattern_buffer);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(pcx::read_pattern("in.pat"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Bytes(pcx::pattern_buffer, pcx::pattern_buffer + N), p);
    }
}

TEST_F(ToPictureTest, PatternThatTheConverterCouldNotReadBackAsPcx) {
    // In every row the PCX bytes FD and FE by turns (dot 6, then dot 7 of
    // each byte lit): bytes from C0 up without an equal neighbour take two
    // bytes of PCX data each. Row 239 is lit too, so a blank row 240 (a run,
    // two bytes) follows: 128 + 240 x 80 + 2 bytes.
    Bytes p(N, 0);
    for (int y = 0; y < 240; y++)
        for (int k = 0; k < 40; k++) light(p, 8 * k + 6 + k % 2, y);
    ASSERT_TRUE(testsupport::write_file("DOTS.PAT", p));
    std::string out, err;
    EXPECT_EQ(run({"--to-pcx", "DOTS.PAT", "DOTS.PCX"}, &out, &err), pcx::PCX_BAD_INPUT);
    EXPECT_EQ(err,
              "pcxconv: DOTS.PAT: its PCX picture would be 19330 bytes, more than the 16384 that pcxconv "
              "reads back (--to-png writes the picture)\n");
    EXPECT_EQ(out, "PCX CONVERTER v1.01, Linux build, ZR version\n");
    EXPECT_EQ(access("DOTS.PCX", F_OK), -1);
    // The PNG picture has no such limit.
    EXPECT_EQ(run({"--to-png", "DOTS.PAT", "DOTS.PNG"}), pcx::PCX_OK);
    expect_png_shows("DOTS.PNG", p);
}

TEST_F(ToPictureTest, PngShowsEveryDot) {
    std::mt19937 rng(42);
    for (int percent : {0, 10, 50, 100}) {
        SCOPED_TRACE(percent);
        Bytes p = random_pattern(rng, percent, true);
        ASSERT_TRUE(testsupport::write_file("P.PAT", p));
        std::string out;
        ASSERT_EQ(run({"--to-png", "P.PAT", "P.PNG"}, &out), pcx::PCX_OK);
        long size = static_cast<long>(testsupport::read_bytes("P.PNG").size());
        EXPECT_EQ(out, "PCX CONVERTER v1.01, Linux build, ZR version\nDone, file is " + std::to_string(size) +
                           " bytes long\r\n");
        expect_png_shows("P.PNG", p);
    }
}

// Every picture of the end-to-end cases, the fuzz seeds and the demo: the
// ones that convert to a pattern of whole 320-byte bands (9600 bytes from a
// 320x240 picture, 8000 from a 640x200 one) come back from --to-pcx and from
// --to-png as the same pattern, raw and packed, and --to-png shows that
// pattern; other patterns are refused by the way back.
TEST_F(ToPictureTest, RoundTripOfEveryFixturePicture) {
    const std::string src = KELD_SOURCE_DIR;
    std::vector<std::string> pictures = {src + "/examples/DEMO.PCX"};
    auto add_dir = [&](const std::string& dir, bool pcx_only) {
        if (DIR* d = opendir(dir.c_str())) {
            while (struct dirent* e = readdir(d)) {
                std::string n = e->d_name, upper = n;
                for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (n[0] != '.' && (!pcx_only || (upper.size() > 4 && upper.substr(upper.size() - 4) == ".PCX")))
                    pictures.push_back(dir + "/" + n);
            }
            closedir(d);
        }
    };
    const std::string cases = src + "/tests/e2e/pcxconv";
    if (DIR* d = opendir(cases.c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.') add_dir(cases + "/" + e->d_name + "/in", true);
        closedir(d);
    }
    add_dir(src + "/fuzz/seeds/pcx", false);
    std::sort(pictures.begin(), pictures.end());

    int round_trips = 0, refused_small = 0, other_bands = 0;
    for (const std::string& pic : pictures) {
        SCOPED_TRACE(pic);
        if (run({pic, "RAW.PAT"}) != pcx::PCX_OK) continue;  // a picture the converter refuses
        const Bytes raw = testsupport::read_bytes("RAW.PAT");
        if (raw.size() % 320 != 0) {
            std::string err;
            EXPECT_EQ(run({"--to-pcx", "RAW.PAT", "BACK.PCX"}, nullptr, &err), pcx::PCX_BAD_INPUT);
            EXPECT_EQ(err, "pcxconv: RAW.PAT is not a pattern file: it is " + std::to_string(raw.size()) +
                               " bytes long, not a whole number of 320-byte bands (320 to 16320 bytes), and "
                               "does not begin with the packed-file header\n");
            refused_small++;
            continue;
        }
        if (raw.size() != static_cast<std::size_t>(N)) other_bands++;
        ASSERT_EQ(run({pic, "PACKED.PAT", "c"}), pcx::PCX_OK);
        for (const char* pat : {"RAW.PAT", "PACKED.PAT"}) {
            SCOPED_TRACE(pat);
            const Bytes before = testsupport::read_bytes(pat);
            ASSERT_EQ(run({"--to-pcx", pat, "BACK.PCX"}), pcx::PCX_OK);
            std::string again = std::string("AGAIN.") + pat;
            std::vector<std::string> convert = {"BACK.PCX", again};
            if (std::string(pat) == "PACKED.PAT") convert.push_back("c");
            ASSERT_EQ(run(convert), pcx::PCX_OK);
            EXPECT_EQ(testsupport::read_bytes(again), before);
            ASSERT_EQ(run({"--to-png", pat, "BACK.PNG"}), pcx::PCX_OK);
            expect_png_shows("BACK.PNG", raw);
            ASSERT_EQ(run({"BACK.PNG", "AGAIN.PNG.PAT"}), pcx::PCX_OK);
            EXPECT_EQ(testsupport::read_bytes("AGAIN.PNG.PAT"), raw);
        }
        round_trips++;
    }
    // The demo, the black and the white picture at least; the 640x200 one.
    EXPECT_GE(round_trips, 4);
    EXPECT_GE(other_bands, 1);
    EXPECT_GE(refused_small, 1);
}
