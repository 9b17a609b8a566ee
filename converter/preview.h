// The screen preview: the raw pattern drawn pixel by pixel into an emulated
// CGA screen (640x200, one bit a pixel, even rows at 0000h and odd rows at
// 2000h, 80 bytes a row, the leftmost pixel in bit 7), whose left 320x200
// pixels are then shown on the terminal with braille characters (or ASCII
// where the locale is not UTF-8).
#ifndef CONVERTER_PREVIEW_H
#define CONVERTER_PREVIEW_H

#include <cstdint>
#include <string>

namespace pcx {

constexpr int SCREEN_SIZE = 0x4000;  // the CGA's 16 KiB of screen memory
constexpr int PREVIEW_WIDTH = 320;   // the part of the screen the preview uses
constexpr int PREVIEW_HEIGHT = 200;

// The emulated screen memory ("segment B800h").
extern std::uint8_t cga_screen[SCREEN_SIZE];

// Offset in screen memory of the byte that holds pixel (x, y):
// (y & 1) * 2000h + (y >> 1) * 80 + (x >> 3); its bit is 7 - (x & 7).
long screen_offset(std::uint16_t x, std::uint16_t y);

// Sets (mode 1) or clears (mode 0) pixel (x, y) by reading, changing and
// writing back its byte of screen memory. Pixels whose byte lies beyond the
// 16 KiB are ignored.
void plot_pixel(std::uint16_t x, std::uint16_t y, std::uint8_t mode);

// True when pixel (x, y) of the screen is lit.
bool screen_pixel(int x, int y);

// Video mode 6: clears the screen memory and, on a terminal, switches to the
// terminal's alternate screen with the cursor hidden.
void set_graphics_mode();

// Video mode 2: back to the terminal's normal screen with the cursor shown.
void set_text_mode();

// Draws 25 bands of column bytes into the left 320x200 pixels: for each byte,
// its 8 bits from bit 7 down are the pixels (x, y) .. (x, y + 7); x runs from
// 0 to 319 along a band, then y steps by 8. Bytes at `size` and beyond read
// as zero.
void draw_pattern(const std::uint8_t* data, int size);

// The preview: graphics mode, draw_pattern(), the screen shown on the
// terminal (when standard output is one), a key, text mode.
void show_pattern(const std::uint8_t* data, int size);

// Waits for one key: on a terminal one keypress, without echo and without
// Enter; otherwise one byte of standard input, or its end.
void wait_key();

// The left 320x200 pixels of the screen as text of at most `cols` columns and
// `rows` lines (lines ended by '\n' but the last), reduced to fit with square
// dots where the space is smaller: braille characters of 2x4 dots in UTF-8,
// or else ASCII characters of 1x2 dots (' ', '\'', '.', ':'). A dot is lit
// when any pixel it covers is lit.
std::string render_screen(int cols, int rows, bool utf8);

}  // namespace pcx

#endif
