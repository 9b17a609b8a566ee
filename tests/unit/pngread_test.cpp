// PNG pictures where a PCX picture is expected: the lit dots of every colour
// type and bit depth (luminance at most half of full scale, alpha over
// white), the pattern and warnings of the same picture as a 1-bit PCX file,
// the sizes that only a PNG picture reaches, and the refusals of a PNG file
// that is damaged, too small or too large.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pcx.h"
#include "pcx_support.h"
#include "pngread.h"
#include "test_support.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// A PNG picture to write: its header fields, its rows as stored, and for a
// palette picture the palette and the alpha of its first entries (tRNS).
struct Png {
    png_uint_32 width = 0, height = 0;
    int depth = 8, colour = PNG_COLOR_TYPE_GRAY, interlace = PNG_INTERLACE_NONE;
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    Bytes palette_alpha;
    bool grey_trns = false;  // the grey value 0 transparent (tRNS of a grey picture)
};

bool write_png_file(const std::string& path, const Png& p) {
    return testsupport::with_png(path, true, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, p.width, p.height, p.depth, p.colour, p.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
        png_color_16 grey0{};
        if (!p.palette_alpha.empty() || p.grey_trns)
            png_set_tRNS(png, info, p.palette_alpha.empty() ? nullptr : p.palette_alpha.data(),
                         static_cast<int>(p.palette_alpha.size()), p.grey_trns ? &grey0 : nullptr);
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; pass++)
            for (const Bytes& row : p.rows) png_write_row(png, row.data());
        png_write_end(png, info);
    });
}

// The picture as a drawing: ink(x, y) true where it is black.
using Ink = bool (*)(int x, int y);

// A disc, a diagonal line, and bars of 12 dots in every fourth band of 10
// rows: runs that a PCX file packs well, and edges inside the bytes.
bool drawing(int x, int y) {
    const long dx = x - 60L, dy = y - 40L;
    return dx * dx + dy * dy < 400 || x == y || (y % 40 < 10 && (x / 12) % 2 == 1);
}

// The drawing as a PNG of this colour type: black and white in its terms
// (for RGBA, white as fully transparent black half of the time, which over
// white is white all the same).
Png png_of(int width, int height, Ink ink, int colour, int depth) {
    Png p;
    p.width = static_cast<png_uint_32>(width);
    p.height = static_cast<png_uint_32>(height);
    p.colour = colour;
    p.depth = depth;
    const int channels = colour == PNG_COLOR_TYPE_RGB         ? 3
                         : colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                               : 1;
    if (colour == PNG_COLOR_TYPE_PALETTE) p.palette = {{0xFF, 0xFF, 0xFF}, {0x10, 0x20, 0x30}};
    const int bytes = depth / 8;
    for (int y = 0; y < height; y++) {
        Bytes row;
        if (depth < 8) {
            row.assign(static_cast<std::size_t>((width * depth + 7) / 8), 0);
            for (int x = 0; x < width; x++) {
                // Grey: 0 black, all ones white; palette: entry 1 black.
                int v = colour == PNG_COLOR_TYPE_PALETTE ? (ink(x, y) ? 1 : 0) : (ink(x, y) ? 0 : (1 << depth) - 1);
                row[static_cast<std::size_t>(x * depth / 8)] |=
                    static_cast<std::uint8_t>(v << (8 - depth - (x * depth) % 8));
            }
        } else {
            for (int x = 0; x < width; x++) {
                const bool black = ink(x, y);
                const bool clear = !black && (channels == 2 || channels == 4) && (x + y) % 2 == 0;
                for (int c = 0; c < channels; c++) {
                    const bool alpha = c == channels - 1 && (channels == 2 || channels == 4);
                    std::uint8_t v = alpha ? (clear ? 0 : 0xFF) : (black || clear ? 0 : 0xFF);
                    if (colour == PNG_COLOR_TYPE_PALETTE) v = black ? 1 : 0;
                    for (int b = 0; b < bytes; b++) row.push_back(v);
                }
            }
        }
        p.rows.push_back(row);
    }
    return p;
}

// The same drawing as a 1-bit PCX file: Xmax = width - 1, Ymax = height - 1,
// bytes per line (width + 7) / 8, a bit 0 where it is black; equal bytes in a
// line as runs (C0 + n, the byte), a single byte from C0 up as a run of one.
Bytes pcx_of(int width, int height, Ink ink) {
    const int bpl = (width + 7) / 8;
    Bytes f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 1;
    f[8] = static_cast<std::uint8_t>((width - 1) & 0xFF);
    f[9] = static_cast<std::uint8_t>((width - 1) >> 8);
    f[10] = static_cast<std::uint8_t>((height - 1) & 0xFF);
    f[11] = static_cast<std::uint8_t>((height - 1) >> 8);
    f[65] = 1;
    f[66] = static_cast<std::uint8_t>(bpl);
    for (int y = 0; y < height; y++) {
        Bytes line;
        for (int k = 0; k < bpl; k++) {
            std::uint8_t b = 0xFF;
            for (int m = 0; m < 8 && 8 * k + m < width; m++)
                if (ink(8 * k + m, y)) b = static_cast<std::uint8_t>(b & ~(0x80 >> m));
            line.push_back(b);
        }
        for (std::size_t i = 0; i < line.size();) {
            std::size_t run = 1;
            while (i + run < line.size() && run < 63 && line[i + run] == line[i]) run++;
            if (run > 1 || line[i] >= 0xC0) f.push_back(static_cast<std::uint8_t>(0xC0 | run));
            f.push_back(line[i]);
            i += run;
        }
    }
    return f;
}

Bytes pattern(int n) { return Bytes(pcx::pattern_buffer, pcx::pattern_buffer + n); }

class PngReadTest : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch_{"pngread_test_"};

    void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

    // read_pcx() from zeroed buffers; `err` gets its standard error.
    int read(const std::string& name, std::string* err = nullptr) {
        std::memset(pcx::picture_buffer, 0, sizeof pcx::picture_buffer);
        std::memset(pcx::pattern_buffer, 0, sizeof pcx::pattern_buffer);
        testing::internal::CaptureStderr();
        int size = pcx::read_pcx(name.c_str());
        std::string e = testing::internal::GetCapturedStderr();
        if (err) *err = e;
        return size;
    }
};

// The bytes of a PNG file with only its header and the start of its image
// data: enough for the size checks, which come before any row is read.
Bytes png_header_only(png_uint_32 width, png_uint_32 height, int interlace) {
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& data) {
        const png_uint_32 n = static_cast<png_uint_32>(data.size());
        Bytes c = {static_cast<std::uint8_t>(type[0]), static_cast<std::uint8_t>(type[1]),
                   static_cast<std::uint8_t>(type[2]), static_cast<std::uint8_t>(type[3])};
        c.insert(c.end(), data.begin(), data.end());
        const uLong crc = crc32(0, c.data(), static_cast<uInt>(c.size()));
        for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<std::uint8_t>(n >> s));
        f.insert(f.end(), c.begin(), c.end());
        for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<std::uint8_t>(crc >> s));
    };
    Bytes ihdr;
    for (png_uint_32 v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, static_cast<std::uint8_t>(interlace)});
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x01});
    return f;
}

// Rewrites the height in the IHDR chunk of a PNG file, and its CRC.
void set_png_height(Bytes& f, png_uint_32 height) {
    for (int i = 0; i < 4; i++) f[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    const uLong crc = crc32(0, f.data() + 12, 17);
    for (int i = 0; i < 4; i++) f[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

}  // namespace

// One pixel of an 8x2 picture (whose first row alone is read, as row Ymax of
// a PCX picture is not) in each colour type: lit when, over white, 299 R +
// 587 G + 114 B is at most 500 times full scale. The other pixels are white.
TEST_F(PngReadTest, LitDotOfEveryColourType) {
    struct Case {
        const char* what;
        int colour, depth;
        Bytes pixel;  // the samples of pixel (0, 0), or its palette index or grey bits
        bool lit;
        Bytes palette_alpha = {};
        bool grey_trns = false;
    } cases[] = {
        {"1-bit grey black", PNG_COLOR_TYPE_GRAY, 1, {0}, true},
        {"1-bit grey white", PNG_COLOR_TYPE_GRAY, 1, {1}, false},
        {"2-bit grey 1 of 3", PNG_COLOR_TYPE_GRAY, 2, {1}, true},
        {"2-bit grey 2 of 3", PNG_COLOR_TYPE_GRAY, 2, {2}, false},
        {"4-bit grey 7 of 15", PNG_COLOR_TYPE_GRAY, 4, {7}, true},
        {"4-bit grey 8 of 15", PNG_COLOR_TYPE_GRAY, 4, {8}, false},
        {"8-bit grey 127", PNG_COLOR_TYPE_GRAY, 8, {127}, true},
        {"8-bit grey 128", PNG_COLOR_TYPE_GRAY, 8, {128}, false},
        {"16-bit grey 32767", PNG_COLOR_TYPE_GRAY, 16, {0x7F, 0xFF}, true},
        {"16-bit grey 32768", PNG_COLOR_TYPE_GRAY, 16, {0x80, 0x00}, false},
        {"grey 0 made transparent", PNG_COLOR_TYPE_GRAY, 8, {0}, false, {}, true},
        {"RGB red (76.2)", PNG_COLOR_TYPE_RGB, 8, {255, 0, 0}, true},
        {"RGB green (149.7)", PNG_COLOR_TYPE_RGB, 8, {0, 255, 0}, false},
        {"RGB blue (29.1)", PNG_COLOR_TYPE_RGB, 8, {0, 0, 255}, true},
        {"RGB 0,128,255 (104.2)", PNG_COLOR_TYPE_RGB, 8, {0, 128, 255}, true},
        {"RGB 128,128,128", PNG_COLOR_TYPE_RGB, 8, {128, 128, 128}, false},
        {"RGB 255,115,0 (143.8)", PNG_COLOR_TYPE_RGB, 8, {255, 115, 0}, false},
        {"RGB 255,88,0 (127.9)", PNG_COLOR_TYPE_RGB, 8, {255, 88, 0}, false},
        {"RGB 255,87,0 (127.3)", PNG_COLOR_TYPE_RGB, 8, {255, 87, 0}, true},
        {"16-bit RGB 65535,22440,0 (32767.2)", PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0x57, 0xA8, 0, 0}, true},
        {"16-bit RGB 65535,22441,0 (32767.8)", PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0x57, 0xA9, 0, 0}, false},
        {"RGBA black, opaque", PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 255}, true},
        {"RGBA black, clear", PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 0}, false},
        {"RGBA black, alpha 128 (127 over white)", PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 128}, true},
        {"RGBA black, alpha 127 (128 over white)", PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 127}, false},
        {"RGBA white, opaque", PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 255, 255, 255}, false},
        {"16-bit RGBA black, alpha 32768", PNG_COLOR_TYPE_RGB_ALPHA, 16, {0, 0, 0, 0, 0, 0, 0x80, 0x00}, true},
        {"16-bit RGBA black, alpha 32767", PNG_COLOR_TYPE_RGB_ALPHA, 16, {0, 0, 0, 0, 0, 0, 0x7F, 0xFF}, false},
        {"grey and alpha: black, alpha 200", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 200}, true},
        {"grey and alpha: black, clear", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 0}, false},
        {"palette: dark entry", PNG_COLOR_TYPE_PALETTE, 8, {1}, true},
        {"palette: light entry", PNG_COLOR_TYPE_PALETTE, 8, {0}, false},
        {"palette: dark entry, clear", PNG_COLOR_TYPE_PALETTE, 8, {1}, false, {255, 0}},
        {"1-bit palette: dark entry", PNG_COLOR_TYPE_PALETTE, 1, {1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Png p = png_of(8, 2, [](int, int) { return false; }, c.colour, c.depth);
        p.palette_alpha = c.palette_alpha;
        p.grey_trns = c.grey_trns;
        if (c.colour == PNG_COLOR_TYPE_PALETTE) p.palette = {{0xFF, 0xFF, 0xFF}, {0x10, 0x20, 0x30}};
        if (c.grey_trns) p.rows[0].assign(8, 0xFF);  // no other pixel is 0
        if (c.depth < 8) {
            const int shift = 8 - c.depth;
            p.rows[0][0] = static_cast<std::uint8_t>((p.rows[0][0] & ((1 << shift) - 1)) | (c.pixel[0] << shift));
        } else {
            std::copy(c.pixel.begin(), c.pixel.end(), p.rows[0].begin());
        }
        ASSERT_TRUE(write_png_file("DOT.PNG", p));
        std::string err;
        ASSERT_EQ(read("DOT.PNG", &err), 8);
        EXPECT_EQ(pattern(8), Bytes({static_cast<std::uint8_t>(c.lit ? 0x80 : 0), 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(err,
                  "pcxconv: warning: DOT.PNG is 8x2 pixels, not 320x240: its bands are 1 cell wide, not 40; it has "
                  "1 band, not 30; the last band is filled with blank rows; the pattern is 8 bytes, not 9600\n");
    }
}

// A drawing of each size as a PNG of each colour type gives the pattern and
// the warning of the same drawing as a 1-bit PCX picture.
TEST_F(PngReadTest, SamePatternAsThePcxPicture) {
    const struct Kind {
        const char* what;
        int colour, depth;
    } kinds[] = {
        {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1},          {"8-bit grey", PNG_COLOR_TYPE_GRAY, 8},
        {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16},        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"2-bit palette", PNG_COLOR_TYPE_PALETTE, 2},    {"8-bit palette", PNG_COLOR_TYPE_PALETTE, 8},
        {"RGB", PNG_COLOR_TYPE_RGB, 8},                  {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    };
    const struct Size {
        int width, height;
    } sizes[] = {{320, 240}, {100, 50}, {640, 200}, {321, 241}, {16, 9}, {320, 400}};
    for (const Size& s : sizes) {
        ASSERT_TRUE(testsupport::write_file("SAME.PCX", pcx_of(s.width, s.height, drawing)));
        std::string pcx_err;
        const int n = read("SAME.PCX", &pcx_err);
        ASSERT_GT(n, 0);
        const Bytes want = pattern(n);
        for (const Kind& k : kinds)
            for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
                SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " " + k.what +
                             (interlace ? " interlaced" : ""));
                Png p = png_of(s.width, s.height, drawing, k.colour, k.depth);
                p.interlace = interlace;
                ASSERT_TRUE(write_png_file("SAME.PNG", p));
                std::string err;
                ASSERT_EQ(read("SAME.PNG", &err), n);
                EXPECT_EQ(pattern(n), want);
                std::string expected = pcx_err;
                const std::size_t at = expected.find("SAME.PCX");
                if (at != std::string::npos) expected.replace(at, 8, "SAME.PNG");
                EXPECT_EQ(err, expected);
            }
    }
}

// The PCX reader's limit of 16384 bytes does not hold for a PNG picture: a
// larger file is read, and a picture whose pattern would not fit the
// pattern buffer is cut to the bands that fit.
TEST_F(PngReadTest, LargerThanThePcxReaderTakes) {
    // 320x240 of 8-bit RGB noise, dark (samples below 70 hex) where the
    // drawing is black, light (from C0 hex) elsewhere: a file far larger
    // than 16384 bytes.
    Png noise = png_of(320, 240, drawing, PNG_COLOR_TYPE_RGB, 8);
    std::uint32_t seed = 1999;
    for (Bytes& row : noise.rows)
        for (std::uint8_t& v : row) {
            seed = seed * 1103515245u + 12345u;
            const std::uint8_t r = static_cast<std::uint8_t>(seed >> 16);
            v = static_cast<std::uint8_t>(v ? 0xC0 + r % 64 : r % 0x70);
        }
    ASSERT_TRUE(write_png_file("NOISE.PNG", noise));
    ASSERT_GT(testsupport::read_bytes("NOISE.PNG").size(), 16384u);
    std::string err;
    EXPECT_EQ(read("NOISE.PNG", &err), 9600);
    EXPECT_EQ(err, "");
    const Bytes noisy = pattern(9600);
    ASSERT_TRUE(testsupport::write_file("NOISE.PCX", pcx_of(320, 240, drawing)));
    EXPECT_EQ(read("NOISE.PCX", &err), 9600);
    EXPECT_EQ(pattern(9600), noisy);

    // 330x1000: 40 cells, and 51 bands of them (16320 bytes) of the 125.
    ASSERT_TRUE(write_png_file("TALL.PNG", png_of(330, 1000, drawing, PNG_COLOR_TYPE_GRAY, 1)));
    EXPECT_EQ(read("TALL.PNG", &err), 16320);
    EXPECT_EQ(err,
              "pcxconv: warning: TALL.PNG is 330x1000 pixels, not 320x240: the columns from 320 on are cut; the "
              "rows from 408 on are cut; it has 51 bands, not 30; the pattern is 16320 bytes, not 9600\n");
    const Bytes tall = pattern(16320);
    ASSERT_TRUE(testsupport::write_file("TALL.PCX", pcx_of(320, 409, drawing)));
    EXPECT_EQ(read("TALL.PCX", &err), 16320);
    EXPECT_EQ(pattern(16320), tall);

    // 60000 by 60000 pixels, with the image data of its first 409 rows
    // only: the rows the pattern takes are read, and no more.
    Png wide = png_of(60000, 409, drawing, PNG_COLOR_TYPE_GRAY, 1);
    ASSERT_TRUE(write_png_file("HUGE.PNG", wide));
    Bytes huge = testsupport::read_bytes("HUGE.PNG");
    set_png_height(huge, 60000);
    ASSERT_TRUE(testsupport::write_file("HUGE.PNG", huge));
    EXPECT_EQ(read("HUGE.PNG", &err), 16320);
    EXPECT_EQ(err,
              "pcxconv: warning: HUGE.PNG is 60000x60000 pixels, not 320x240: the columns from 320 on are cut; "
              "the rows from 408 on are cut; it has 51 bands, not 30; the pattern is 16320 bytes, not 9600\n");
    EXPECT_EQ(pattern(16320), tall);
}

TEST_F(PngReadTest, RefusedPngFiles) {
    const std::string route =
        "; the converter reads 320x240 pictures (pamscale -width 320 -height 240 makes one: pngtopnm ";
    const std::string tail = " | pamscale -width 320 -height 240 | ppmtopgm | pgmtopbm -threshold | ppmtopcx > SMALL.PCX)\n";
    Png good = png_of(320, 240, drawing, PNG_COLOR_TYPE_RGB, 8);
    ASSERT_TRUE(write_png_file("GOOD.PNG", good));
    const Bytes bytes = testsupport::read_bytes("GOOD.PNG");
    Bytes crc = bytes;
    crc[16] ^= 1;  // a bit of the width: the IHDR chunk's CRC fails
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    const Bytes signature(bytes.begin(), bytes.begin() + 8);

    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"CRC.PNG", crc, "pcxconv: CRC.PNG is a damaged PNG file: IHDR: CRC error\n"},
        {"CUT.PNG", cut, "pcxconv: CUT.PNG is a damaged PNG file: the file ends too soon\n"},
        {"SIG.PNG", signature, "pcxconv: SIG.PNG is a damaged PNG file: the file ends too soon\n"},
        {"WIDE.PNG", png_header_only(65536, 10, PNG_INTERLACE_NONE), "pcxconv: WIDE.PNG is 65536x10" + route + "WIDE.PNG" + tail},
        {"HIGH.PNG", png_header_only(320, 65536, PNG_INTERLACE_NONE), "pcxconv: HIGH.PNG is 320x65536" + route + "HIGH.PNG" + tail},
        {"LACE.PNG", png_header_only(8193, 4096, PNG_INTERLACE_ADAM7), "pcxconv: LACE.PNG is 8193x4096" + route + "LACE.PNG" + tail},
        {"HUGE.PNG", png_header_only(0x7FFFFFFF, 0x7FFFFFFF, PNG_INTERLACE_NONE),
         "pcxconv: HUGE.PNG is 2147483647x2147483647" + route + "HUGE.PNG" + tail},
        {"NARROW.PNG", png_header_only(7, 100, PNG_INTERLACE_NONE),
         "pcxconv: NARROW.PNG: the picture is too small for a pattern (7x100: less than 8 pixels wide or a single "
         "row)\n"},
        {"ROW.PNG", png_header_only(320, 1, PNG_INTERLACE_NONE),
         "pcxconv: ROW.PNG: the picture is too small for a pattern (320x1: less than 8 pixels wide or a single "
         "row)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::write_file(c.name, c.file));
        std::string err;
        EXPECT_LE(read(c.name, &err), 0);
        EXPECT_EQ(err, c.message);
    }
    // An interlaced picture of 2^25 pixels is within the limit.
    std::string err;
    ASSERT_TRUE(testsupport::write_file("LACE.PNG", png_header_only(8192, 4096, PNG_INTERLACE_ADAM7)));
    EXPECT_LE(read("LACE.PNG", &err), 0);
    EXPECT_EQ(err, "pcxconv: LACE.PNG is a damaged PNG file: the file ends too soon\n");
}

// Through the whole program: a PNG picture converts, packed and verified, and
// --to-png of its pattern gives a PNG picture that converts to the same
// pattern; also for a 320x241 picture, whose row 239 is read.
TEST_F(PngReadTest, ConvertAndBackAgain) {
    auto run = [](std::vector<std::string> args, std::string* err) {
        return testsupport::run_pcxconv(std::move(args), nullptr, err);
    };
    auto bars = [](int x, int y) { return (x / 4 + y / 3) % 2 == 0; };
    for (int height : {240, 241, 200}) {
        SCOPED_TRACE(height);
        ASSERT_TRUE(write_png_file("PIC.PNG", png_of(320, height, bars, PNG_COLOR_TYPE_RGB_ALPHA, 8)));
        std::string err;
        ASSERT_EQ(run({"PIC.PNG", "PIC.PAT", "c"}, &err), pcx::PCX_OK) << err;
        ASSERT_EQ(run({"PIC.PNG", "RAW.PAT"}, &err), pcx::PCX_OK) << err;
        const Bytes raw = testsupport::read_bytes("RAW.PAT");
        EXPECT_EQ(raw.size(), height == 200 ? 8000u : 9600u);
        ASSERT_EQ(run({"--to-png", "PIC.PAT", "BACK.PNG"}, &err), pcx::PCX_OK);
        EXPECT_EQ(err, height == 241 ? "pcxconv: warning: PIC.PAT has lit dots in its last row, which pcxconv does "
                                       "not read from a 320x240 picture: BACK.PNG is 320x241, with a blank row "
                                       "below, so that they convert back\n"
                                     : "");
        ASSERT_EQ(run({"BACK.PNG", "AGAIN.PAT"}, &err), pcx::PCX_OK);
        EXPECT_EQ(testsupport::read_bytes("AGAIN.PAT"), raw);
    }
}
