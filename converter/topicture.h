// The way back from a pattern file to a picture: `pcxconv --to-pcx` and
// `pcxconv --to-png`.
//
// A pattern file is the raw 9600-byte pattern of a 320x240 picture, or its
// packed form (the "PW" header tells). The PCX picture written for it is one
// that the converter turns into the very same pattern again; the PNG picture
// shows the dots as the device and the preview do, white where a dot is lit.
#ifndef CONVERTER_TOPICTURE_H
#define CONVERTER_TOPICTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pcx.h"

namespace pcx {

// Row y (0 to 239) of the 9600-byte pattern as 40 bytes of 8 dots each, the
// leftmost dot in bit 7, a bit set where the dot is lit.
void pattern_row(const std::uint8_t* pattern, int y, std::uint8_t (&row)[SCREEN_CELLS]);

// Reads the pattern file `name`, raw or packed, into pattern_buffer (packed
// files through file_buffer). True when it holds a 9600-byte pattern;
// otherwise writes the reason as one line on the standard error stream.
//
// A file is packed when it begins with the packed-file header and its stream
// expands, using all its bytes (no escape byte without its count at the
// end), to exactly the 9600 bytes of a pattern; a 9600-byte file that is not
// packed so is raw, even when it begins with the header's bytes. A file that
// reads both ways is taken as packed, with a warning on the standard error
// stream, unless `raw` is set: then it is taken as raw (`--raw`), and only a
// 9600-byte file is taken at all.
bool read_pattern(const char* name, bool raw = false);

// The PCX file for the 9600-byte pattern: a 1-bit picture of 40 bytes a line,
// black (palette entry 0) where a dot is lit, each line run-length encoded on
// its own. It is 320x240 (Xmax 319, Ymax 239), whose last row the converter
// does not read; when that row of the pattern has a lit dot, it is 320x241
// instead (Ymax 240, a blank row below), whose first 240 rows the converter
// reads.
std::vector<std::uint8_t> pattern_to_pcx(const std::uint8_t* pattern);

// True when row 239, the last, of the 9600-byte pattern has a lit dot.
bool last_row_lit(const std::uint8_t* pattern);

// Writes the 9600-byte pattern to the descriptor `fd` as a 320x240 PNG of
// 1-bit greyscale, white where a dot is lit. `written` gets the number of
// bytes written. False when it fails; `why` then tells why.
bool write_png(int fd, const std::uint8_t* pattern, long* written, std::string* why);

// The kinds of picture the way back writes.
enum class PictureKind { pcx, png };

// `pcxconv --to-pcx PATTERN OUT.PCX` and `pcxconv --to-png PATTERN OUT.PNG`
// after the banner: reads the pattern file, writes the picture through a
// temporary file and reports "Done, file is N bytes long". Returns the exit
// status.
// With `raw` (`--raw`) a pattern file that reads both as a packed and as a
// raw pattern is taken as raw.
int to_picture_main(PictureKind kind, const char* pattern_name, const char* picture_name, bool raw = false);

}  // namespace pcx

#endif
