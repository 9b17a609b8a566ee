// The way back from a pattern file to a picture: `pcxconv --to-pcx` and
// `pcxconv --to-png`.
//
// A pattern file is the raw pattern of a picture 320 dots wide, any whole
// number of bands of 320 bytes (9600 bytes for 320x240), or its packed form
// (the "PW" header tells). The PCX picture written for it is one that the
// converter turns into the very same pattern again; the PNG picture shows
// the dots as the drawing had them, black on white, and converts back too.
#ifndef CONVERTER_TOPICTURE_H
#define CONVERTER_TOPICTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pcx.h"

namespace pcx {

// Bytes of one band of a pattern of the device's width, and the largest
// pattern of whole bands that the pattern buffer holds (51 bands).
constexpr int BAND_SIZE = 8 * SCREEN_CELLS;
constexpr int LARGEST_PATTERN_SIZE = PCX_BUFFER_SIZE / BAND_SIZE * BAND_SIZE;

// True when `size` bytes are a whole number of bands, 1 to 51.
bool whole_bands(int size);

// The rows of dots of a pattern of `size` bytes of whole bands: 8 a band.
constexpr int pattern_rows(int size) { return size / BAND_SIZE * 8; }

// Row y of a pattern of 40-cell bands as 40 bytes of 8 dots each, the
// leftmost dot in bit 7, a bit set where the dot is lit.
void pattern_row(const std::uint8_t* pattern, int y, std::uint8_t (&row)[SCREEN_CELLS]);

// Reads the pattern file `name`, raw or packed, into pattern_buffer (packed
// files through file_buffer). Returns the pattern's size, a whole number of
// bands; otherwise writes the reason as one line on the standard error
// stream and returns 0.
//
// A file is packed when it begins with the packed-file header and its stream
// expands, using all its bytes (no escape byte without its count at the
// end), to a whole number of bands; a file of whole bands that is not packed
// so is raw, even when it begins with the header's bytes. A file that reads
// both ways is taken as packed, with a warning on the standard error stream,
// unless `raw` is set: then it is taken as raw (`--raw`), and only a file of
// whole bands is taken at all.
int read_pattern(const char* name, bool raw = false);

// The number of picture rows written for the pattern of `size` bytes (whole
// bands): 8 a band, and one blank row more when the pattern's last row has a
// lit dot, since the converter does not read the last row of a picture.
int picture_rows(const std::uint8_t* pattern, int size);

// The PCX file for the pattern of `size` bytes (whole bands): a 1-bit picture
// of 40 bytes a line, black (palette entry 0) where a dot is lit, each line
// run-length encoded on its own. It is 320 by picture_rows(): for 9600 bytes
// 320x240 (Xmax 319, Ymax 239), whose last row the converter does not read,
// or 320x241 (Ymax 240, a blank row below) when that row has a lit dot.
std::vector<std::uint8_t> pattern_to_pcx(const std::uint8_t* pattern, int size = SCREEN_PATTERN_SIZE);

// True when the last row of the pattern of `size` bytes has a lit dot.
bool last_row_lit(const std::uint8_t* pattern, int size = SCREEN_PATTERN_SIZE);

// Writes the pattern of `size` bytes (whole bands) to the descriptor `fd` as
// a PNG of 1-bit greyscale, 320 by picture_rows(), black where a dot is lit
// and white elsewhere, as the drawing that made it. `written` gets the
// number of bytes written. False when it fails; `why` then tells why.
bool write_png(int fd, const std::uint8_t* pattern, int size, long* written, std::string* why);

// The commands of the way back, one for each kind of picture, after the
// banner: read the pattern file `pattern_name`, write the picture
// `picture_name` through a temporary file and report "Done, file is N bytes
// long". They return the exit status. With `raw` (`--raw`) a pattern file
// that reads both as a packed and as a raw pattern is taken as raw.
int to_pcx_main(const char* pattern_name, const char* picture_name, bool raw = false);  // --to-pcx
int to_png_main(const char* pattern_name, const char* picture_name, bool raw = false);  // --to-png

}  // namespace pcx

#endif
