// The emulated CGA screen of the preview: the pixel mapping, plot_pixel's
// read-change-write of one byte, the drawing order of the pattern, and the
// rendering of the left 320x200 pixels as terminal text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "preview.h"

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(pcx::cga_screen, 0, sizeof pcx::cga_screen); }

    // The offset of the one byte that is set, or -1; its bits in `bits`.
    long only_byte(std::uint8_t& bits) {
        long found = -1;
        for (long i = 0; i < pcx::SCREEN_SIZE; i++)
            if (pcx::cga_screen[i]) {
                if (found >= 0) return -2;
                found = i;
                bits = pcx::cga_screen[i];
            }
        return found;
    }
};

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Characters in a UTF-8 string.
std::size_t width(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n++;
    return n;
}

std::string braille(unsigned bits) {
    unsigned cp = 0x2800 + bits;
    std::string s;
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

}  // namespace

TEST_F(PreviewTest, PixelMapping) {
    struct Case {
        int x, y;
        long offset;
        std::uint8_t bit;
    } cases[] = {
        {0, 0, 0x0000, 0x80},   {7, 0, 0x0000, 0x01},   {8, 0, 0x0001, 0x80}, {0, 1, 0x2000, 0x80},
        {0, 2, 0x0050, 0x80},   {9, 3, 0x2051, 0x40},   {319, 199, 0x3F17, 0x01},
        {639, 198, 0x1F3F, 0x01}, {320, 0, 0x0028, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        std::memset(pcx::cga_screen, 0, sizeof pcx::cga_screen);
        EXPECT_EQ(pcx::screen_offset(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y)), c.offset);
        pcx::plot_pixel(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y), 1);
        std::uint8_t bits = 0;
        EXPECT_EQ(only_byte(bits), c.offset);
        EXPECT_EQ(bits, c.bit);
        EXPECT_TRUE(pcx::screen_pixel(c.x, c.y));
    }
}

TEST_F(PreviewTest, PlotChangesOnlyItsBit) {
    pcx::plot_pixel(3, 5, 1);
    pcx::plot_pixel(4, 5, 1);
    pcx::plot_pixel(3, 5, 0);
    std::uint8_t bits = 0;
    EXPECT_EQ(only_byte(bits), 0x2000 + 2 * 80);
    EXPECT_EQ(bits, 0x08);
    pcx::plot_pixel(4, 5, 0);
    EXPECT_EQ(only_byte(bits), -1);

    // Pixels whose byte would lie past the 16 KiB are dropped.
    pcx::plot_pixel(65535, 65535, 1);
    pcx::plot_pixel(0, 410, 1);
    EXPECT_EQ(only_byte(bits), -1);
}

TEST_F(PreviewTest, DrawingOrderOfThePattern) {
    std::vector<std::uint8_t> data(16384, 0);
    data[0] = 0x80;     // (0, 0)
    data[1] = 0x01;     // (1, 7)
    data[319] = 0x10;   // (319, 3)
    data[320] = 0x40;   // (0, 9): the second band
    data[7999] = 0x01;  // (319, 199)
    data[8000] = 0xFF;  // would be row 200: not drawn
    std::memset(pcx::cga_screen, 0xFF, sizeof pcx::cga_screen);  // zero bits clear pixels
    pcx::draw_pattern(data.data(), static_cast<int>(data.size()));
    std::vector<std::pair<int, int>> lit;  // row by row
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if (pcx::screen_pixel(x, y)) lit.emplace_back(x, y);
    EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{{0, 0}, {319, 3}, {1, 7}, {0, 9}, {319, 199}}));
    EXPECT_EQ(pcx::cga_screen[0x3F17], 0x01);
    EXPECT_TRUE(pcx::screen_pixel(320, 0));  // the right half is not drawn

    // A shorter pattern draws zeros for the rest.
    pcx::draw_pattern(data.data(), 320);
    EXPECT_FALSE(pcx::screen_pixel(0, 9));
    EXPECT_TRUE(pcx::screen_pixel(1, 7));
}

TEST_F(PreviewTest, RenderingAtFullSize) {
    pcx::plot_pixel(0, 0, 1);    // braille dot 1 of the first character
    pcx::plot_pixel(1, 3, 1);    // dot 8
    pcx::plot_pixel(5, 2, 1);    // third character, dot 6
    pcx::plot_pixel(319, 199, 1);
    pcx::plot_pixel(320, 0, 1);  // outside the preview
    std::vector<std::string> l = lines(pcx::render_screen(160, 50, true));
    ASSERT_EQ(l.size(), 50u);
    EXPECT_EQ(l[0], braille(0x81) + " " + braille(0x20));
    for (int i = 1; i < 49; i++) EXPECT_EQ(l[i], "") << i;
    EXPECT_EQ(width(l[49]), 160u);
    EXPECT_EQ(l[49].substr(l[49].size() - 3), braille(0x80));

    std::vector<std::string> a = lines(pcx::render_screen(320, 100, false));
    ASSERT_EQ(a.size(), 100u);
    EXPECT_EQ(a[0], "'");
    EXPECT_EQ(a[1], " .   '");
    EXPECT_EQ(a[99], std::string(319, ' ') + ".");
}

TEST_F(PreviewTest, RenderingReducedToTheTerminal) {
    // 80x24: 24 lines of 2x4 dots give 96 dot rows; 154 dot columns keep the
    // dots square. A dot covers about 2 pixels each way and lights when any
    // of them is lit.
    pcx::plot_pixel(3, 5, 1);
    std::vector<std::string> l = lines(pcx::render_screen(80, 24, true));
    ASSERT_EQ(l.size(), 24u);
    EXPECT_EQ(l[0], braille(0x20));  // column 1, row 2 of the first character

    struct Size {
        int cols, rows;
        bool utf8;
        std::size_t want_rows, want_cols;
    } sizes[] = {
        {80, 24, true, 24, 77},  {160, 50, true, 50, 160}, {200, 60, true, 50, 160},
        {40, 40, true, 13, 40},  {80, 24, false, 24, 77},  {1, 1, true, 1, 1},
    };
    std::memset(pcx::cga_screen, 0xFF, sizeof pcx::cga_screen);
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows));
        std::vector<std::string> r = lines(pcx::render_screen(s.cols, s.rows, s.utf8));
        EXPECT_EQ(r.size(), s.want_rows);
        for (const std::string& line : r) EXPECT_EQ(width(line), s.want_cols);
    }
}
