// pcxconv's main routine and the PCX side of it: reading a black-and-white
// PCX picture and turning it into the raw pattern of 8x8 cells of column
// bytes.
//
// Raw pattern: bands of 8 picture rows from the top; in a band, cells of 8x8
// pixels from the left; a cell is 8 bytes, one per pixel column, bit 7 the
// band's top row. A bit is 1 where the PCX pixel's bit is 0.
#ifndef CONVERTER_PCX_H
#define CONVERTER_PCX_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace pcx {

// Size of each of the four buffers; also the largest PCX file, decoded
// picture and pattern that the converter takes.
constexpr int PCX_BUFFER_SIZE = 16384;

// The picture the device shows, and its pattern: 40 cells a band, 30 bands,
// 9600 bytes.
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr int SCREEN_CELLS = SCREEN_WIDTH / 8;
constexpr int SCREEN_BANDS = SCREEN_HEIGHT / 8;
constexpr int SCREEN_PATTERN_SIZE = 8 * SCREEN_CELLS * SCREEN_BANDS;

// Exit statuses of pcxconv.
enum PcxStatus {
    PCX_OK = 0,            // the output file was written (and, packed, verified)
    PCX_USAGE = 1,         // fewer than two arguments (the help lines), or a command's names missing
    PCX_BAD_INPUT = 2,     // the PCX or pattern file is missing, unreadable or unusable
    PCX_BAD_OUTPUT = 3,    // the output file cannot be created or written, or is the input
    PCX_NOT_VERIFIED = 4,  // the packed file does not read back as the pattern
};

// The four buffers, zero at program start and again at each run.
extern std::uint8_t file_buffer[PCX_BUFFER_SIZE];     // PCX data from offset 128; later the packed file
extern std::uint8_t picture_buffer[PCX_BUFFER_SIZE];  // decoded rows, every byte inverted
extern std::uint8_t pattern_buffer[PCX_BUFFER_SIZE];  // the raw pattern
extern std::uint8_t verify_buffer[PCX_BUFFER_SIZE];   // the packed file expanded again

// Negative results of convert_picture(): why a header cannot be converted.
enum PcxRefusal {
    PCX_REFUSE_BPL = -2,      // bytes per line is 0 or negative
    PCX_REFUSE_ROWS = -3,     // Ymax rows of bytes per line exceed the picture buffer
    PCX_REFUSE_PATTERN = -4,  // the pattern would exceed the pattern buffer
};

// Bytes per band (8 bytes a cell) and the number of bands for these header
// fields, as convert_picture() computes them (16-bit signed arithmetic).
int pattern_cells(std::int16_t xmax);
int pattern_bands(std::int16_t ymax);

// The refusal of a picture of `width` by `height` pixels that cannot be read
// for its size, when it is larger than the device's picture in either
// direction: writes its size and netpbm's way to a 320x240 picture, which
// begins with `decoder` (the netpbm program that reads the file, such as
// pcxtoppm), and returns true. Returns false, with nothing written, for a
// picture no larger than 320x240.
bool refuse_too_large(const char* name, long width, long height, const char* decoder);

// Cuts the decoded picture in picture_buffer (rows of `bytes_per_line`
// bytes, a bit set for a lit dot, the leftmost dot in bit 7) into `bands`
// bands of `cells` cells and writes them into pattern_buffer; returns the
// pattern's size in bytes. Bytes past the picture buffer read as zero.
int picture_to_pattern(int bytes_per_line, int cells, int bands);

// Opens the input file `name` (a picture, or a pattern file) for binary
// reading. Only a regular file is opened, and the open never waits: a FIFO
// would wait for a writer, a device might never end, a directory has no
// data. Returns the stream, or nullptr with the reason written as one line on
// the standard error stream.
std::FILE* open_input(const char* name);

// Opens and reads the picture file `name` and converts it into
// pattern_buffer: a PCX picture, or a PNG picture (a file that begins with
// the PNG signature), which gives the pattern of the same picture as a 1-bit
// PCX file. Returns the pattern's size in bytes; when the file cannot be
// used, writes the reason as one line on the standard error stream and
// returns a value that is not positive (no output file has been touched
// then). A picture that is converted although it is not what the device
// shows (not 320x240, more than one plane) gets a warning on the standard
// error stream.
std::int16_t read_pcx(const char* name);

// The warning for a picture of these header fields whose pattern is `size`
// bytes, when it is not 320x240: its size and what the conversion does with
// it; empty for a 320x240 picture. `name` is the file's name.
std::string size_warning(const char* name, std::int16_t xmax, std::int16_t ymax, int size);

// The same for a picture of `width` by `height` pixels whose pattern has
// `bands` bands of `cells` cells, `size` bytes.
std::string size_warning(const char* name, long width, long height, int cells, int bands, int size);

// The warning for a picture of `planes` planes, when there are more than
// one; empty otherwise.
std::string planes_warning(const char* name, int planes);

// Decodes at most `length` run-length bytes at `data` into picture_buffer
// (until Ymax rows are complete) and converts them into pattern_buffer.
// Returns the pattern's size in bytes (0 for a picture under 8 pixels wide or
// without rows), or one of the PcxRefusal values, before anything is decoded,
// for a header that cannot be converted within the buffers.
std::int16_t convert_picture(const std::uint8_t* data, std::int16_t bytes_per_line, std::int16_t xmax,
                             std::int16_t ymax, int length);

// Reads the packed file `name` back, `written` bytes long, expands it and
// compares it with the first `size` bytes of pattern_buffer. Returns an empty
// string when it holds exactly the pattern, otherwise the reason (the text of
// the message, without "pcxconv: "). The file read is `path` when given (the
// temporary file that will take the name), else `name`; messages name `name`.
// Uses file_buffer and verify_buffer.
std::string verify_problem(const char* name, int written, int size, const char* path = nullptr);

// The whole program; returns the exit status. main() only calls this. Every
// call starts from zeroed buffers, so it may run more than once in a process.
int pcxconv_main(int argc, char** argv);

}  // namespace pcx

#endif
