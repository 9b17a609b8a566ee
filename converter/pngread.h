// PNG pictures where a PCX picture is expected: a file that begins with the
// PNG signature is read with libpng, whatever its bit depth and colour type,
// and gives the pattern that the same picture gives as a 1-bit PCX file.
//
// A dot is lit where the picture is dark: each pixel, its alpha composited
// over white, is lit when its luminance is at most half of full scale, as a
// black pixel of a PCX drawing is. The picture's width and height stand where
// a PCX picture has Xmax + 1 and Ymax + 1: cells = width / 8, at most 40;
// rows 0 to height - 2 make the bands (the last row is not read, as the PCX
// reader does not decode row Ymax); rows past the picture in the last band
// are blank. Bands that would not fit into the 16384-byte pattern are cut.
#ifndef CONVERTER_PNGREAD_H
#define CONVERTER_PNGREAD_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pcx {

// The largest width and height read, and the largest number of pixels of an
// interlaced picture (whose earlier passes run through every row; only the
// last one stops at the rows the pattern needs).
constexpr long PNG_LARGEST_SIDE = 65535;
constexpr long PNG_LARGEST_INTERLACED = 1L << 25;

// True when the `got` bytes at `head` begin with the PNG signature.
bool is_png(const std::uint8_t* head, std::size_t got);

// True when the pixel's samples (`channels` of them, 1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA, of `depth` 8 or 16 bits, 16-bit ones high byte
// first, as libpng gives them) make a lit dot: its alpha composited over
// white, 299 R + 587 G + 114 B at most 500 times full scale.
bool png_dot_lit(const std::uint8_t* samples, int channels, int depth);

// Reads the PNG picture `name`, open as `f` at any position, into
// pattern_buffer (through picture_buffer) and returns the pattern's size,
// with the size warning when the picture is not 320x240. When it cannot be
// read, writes the reason as one line on the standard error stream and
// returns -1.
std::int16_t read_png(std::FILE* f, const char* name);

}  // namespace pcx

#endif
