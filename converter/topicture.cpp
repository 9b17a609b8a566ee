#include "topicture.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "dosfs.h"
#include "messages.h"
#include "outfile.h"
#include "pack.h"

namespace pcx {

namespace {

constexpr int PCX_HEADER_SIZE = 128;
constexpr int PCX_LONGEST_RUN = 63;                // the count of a run byte C1..FF
constexpr std::uint8_t PCX_RUN = 0xC0;             // the two top bits of a run byte
constexpr std::uint8_t PCX_BLANK_ROW_BYTE = 0xFF;  // 8 unlit dots: PCX bits 1

void put16(std::uint8_t* p, int value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// One line of the PCX data, run-length encoded: a run of equal bytes, or a
// single byte from C0 up (which would read as a run count), becomes a count
// byte C0 + n and the byte; any other single byte stands for itself. Runs
// stay within the line, as PCX readers expect.
void encode_line(const std::uint8_t* line, int n, std::vector<std::uint8_t>& out) {
    for (int i = 0; i < n;) {
        int run = 1;
        while (i + run < n && run < PCX_LONGEST_RUN && line[i + run] == line[i])
            run++;
        if (run > 1 || line[i] >= PCX_RUN) out.push_back(static_cast<std::uint8_t>(PCX_RUN | run));
        out.push_back(line[i]);
        i += run;
    }
}

}  // namespace

bool whole_bands(int size) { return size > 0 && size % BAND_SIZE == 0 && size <= LARGEST_PATTERN_SIZE; }

void pattern_row(const std::uint8_t* pattern, int y, std::uint8_t (&row)[SCREEN_CELLS]) {
    // Byte m of cell k of band y / 8 is dot column 8k + m; bit 7 - (y % 8) of
    // it is the dot on row y.
    const std::uint8_t* band = pattern + 8L * SCREEN_CELLS * (y / 8);
    const int bit = 7 - (y % 8);
    for (int k = 0; k < SCREEN_CELLS; k++) {
        std::uint8_t b = 0;
        for (int m = 0; m < 8; m++)
            if ((band[8 * k + m] >> bit) & 1) b = static_cast<std::uint8_t>(b | (0x80 >> m));
        row[k] = b;
    }
}

int read_pattern(const char* name, bool raw) {
    std::FILE* f = open_input(name);
    if (!f) return 0;
    // One byte more than the buffer holds tells a file that is too long.
    std::size_t got = std::fread(file_buffer, 1, sizeof file_buffer, f);
    std::uint8_t extra;
    if (got == sizeof file_buffer) got += std::fread(&extra, 1, 1, f);
    bool read_error = std::ferror(f) != 0;
    int saved = errno;
    std::fclose(f);
    if (read_error) {
        reason("can't read %s: %s", name, saved ? std::strerror(saved) : "read failed");
        return 0;
    }
    if (got > sizeof file_buffer) {
        reason("%s is more than %d bytes long: not a pattern file", name, PCX_BUFFER_SIZE);
        return 0;
    }
    const int size = static_cast<int>(got);
    const bool raw_size = whole_bands(size);
    // Packed only when the stream after the header expands, to its last
    // byte, to whole bands: a raw pattern that happens to begin with the
    // header's bytes seldom does.
    const bool header = has_pack_header(file_buffer, size);
    const std::uint8_t* stream = file_buffer + PACK_HEADER_SIZE;
    const int stream_size = size - PACK_HEADER_SIZE;
    const std::uint8_t escape = file_buffer[PACK_ESCAPE_OFFSET];
    const bool cut = header && stream_is_cut(stream, stream_size, escape);
    int expanded = -1;
    if (header && !cut)
        expanded = unpack_stream(pattern_buffer, sizeof pattern_buffer, stream, stream_size, escape);
    const bool packed = whole_bands(expanded);
    if (packed && !raw) {
        if (raw_size)
            warning("%s reads both as a packed and as a raw pattern; taken as packed (--raw takes it as raw)",
                    name);
        return expanded;
    }
    if (raw_size) {
        std::memset(pattern_buffer, 0, sizeof pattern_buffer);
        std::memcpy(pattern_buffer, file_buffer, static_cast<std::size_t>(size));
        return size;
    }
    // What a pattern file is: whole bands of the device's width.
    char bands[64];
    std::snprintf(bands, sizeof bands, "a whole number of %d-byte bands (%d to %d bytes)", BAND_SIZE,
                  BAND_SIZE, LARGEST_PATTERN_SIZE);
    if (raw)
        reason("%s is not a raw pattern file: it is %d bytes long, not %s", name, size, bands);
    else if (!header)
        reason(
            "%s is not a pattern file: it is %d bytes long, not %s, and does not begin with the packed-file "
            "header",
            name, size, bands);
    else if (cut)
        reason("%s is a packed pattern file that ends in an escape byte without its count", name);
    else
        reason("%s is a packed pattern file that expands to %d bytes, not %s", name, expanded, bands);
    return 0;
}

bool last_row_lit(const std::uint8_t* pattern, int size) {
    std::uint8_t row[SCREEN_CELLS];
    pattern_row(pattern, pattern_rows(size) - 1, row);
    for (std::uint8_t b : row)
        if (b) return true;
    return false;
}

int picture_rows(const std::uint8_t* pattern, int size) {
    return pattern_rows(size) + (last_row_lit(pattern, size) ? 1 : 0);
}

namespace {

// Row y of the picture written for the pattern of `size` bytes, as the PCX
// data has it: 8 dots a byte, a bit 0 (black) where a dot is lit; the row
// below the pattern blank.
void picture_row(const std::uint8_t* pattern, int size, int y, std::uint8_t (&line)[SCREEN_CELLS]) {
    if (y < pattern_rows(size)) {
        pattern_row(pattern, y, line);
        for (std::uint8_t& b : line)
            b = static_cast<std::uint8_t>(b ^ 0xFF);
    } else {
        std::memset(line, PCX_BLANK_ROW_BYTE, sizeof line);
    }
}

}  // namespace

std::vector<std::uint8_t> pattern_to_pcx(const std::uint8_t* pattern, int size) {
    const int rows = picture_rows(pattern, size);
    std::vector<std::uint8_t> out(PCX_HEADER_SIZE, 0);
    out[0] = 10;                       // manufacturer: ZSoft
    out[1] = 5;                        // version 3.0, with a palette
    out[2] = 1;                        // run-length encoded
    out[3] = 1;                        // bits per pixel
    put16(&out[8], SCREEN_WIDTH - 1);  // Xmax (Xmin and Ymin are 0)
    put16(&out[10], rows - 1);         // Ymax
    put16(&out[12], 72);               // resolution, dots per inch
    put16(&out[14], 72);
    // Palette entry 0 black, entry 1 white: a lit dot is a PCX bit 0, black.
    out[16 + 3] = out[16 + 4] = out[16 + 5] = 0xFF;
    out[65] = 1;                    // planes
    put16(&out[66], SCREEN_CELLS);  // bytes per line
    put16(&out[68], 1);             // palette information: black and white
    std::uint8_t line[SCREEN_CELLS];
    for (int y = 0; y < rows; y++) {
        picture_row(pattern, size, y, line);
        encode_line(line, SCREEN_CELLS, out);
    }
    return out;
}

namespace {

// Where libpng's output goes, what it writes, and what went wrong. Plain
// data: libpng leaves write_png() by longjmp().
struct PngSink {
    int fd;
    const std::uint8_t* pattern;
    int size;
    long written;
    int error;          // errno of a failed write, else 0
    char message[128];  // libpng's own message, else empty
};

void png_write_data(png_structp png, png_bytep data, png_size_t length) {
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    errno = 0;
    if (!dos::write_all(sink->fd, data, length)) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write failed");
    }
    sink->written += static_cast<long>(length);
}

void png_flush_data(png_structp) {}

void png_fail(png_structp png, png_const_charp message) {
    PngSink* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (!sink->error) std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

// The part of write_png() that libpng may leave by longjmp(): nothing in it
// has a destructor.
bool write_png_rows(PngSink* sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, png_fail, png_warn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, png_write_data, png_flush_data);
    const int rows = picture_rows(sink->pattern, sink->size);
    png_set_IHDR(png, info, SCREEN_WIDTH, static_cast<png_uint_32>(rows), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // In 1-bit greyscale a bit 0 is black: the lit dots, as in the PCX data.
    std::uint8_t line[SCREEN_CELLS];
    for (int y = 0; y < rows; y++) {
        picture_row(sink->pattern, sink->size, y, line);
        png_write_row(png, line);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(int fd, const std::uint8_t* pattern, int size, long* written, std::string* why) {
    PngSink sink{fd, pattern, size, 0, 0, ""};
    bool ok = write_png_rows(&sink);
    *written = sink.written;
    if (!ok) {
        *why = sink.error ? std::strerror(sink.error) : sink.message[0] ? sink.message : "out of memory";
        errno = sink.error;
    }
    return ok;
}

namespace {

// How one kind of picture is made of a pattern of `size` bytes (whole bands).
struct PictureFormat {
    // Refuses, before anything is written, a pattern whose picture can't be
    // made: the reason given, the exit status returned; PCX_OK otherwise.
    int (*refuse)(const char* pattern_name, const std::uint8_t* pattern, int size);
    // Writes the picture to `fd`; `written` gets the number of bytes
    // written. False when it fails; `why` then tells why.
    bool (*write)(int fd, const std::uint8_t* pattern, int size, long* written, std::string* why);
};

// A PCX picture larger than the file buffer would not convert back.
int refuse_pcx(const char* pattern_name, const std::uint8_t* pattern, int size) {
    const std::size_t length = pattern_to_pcx(pattern, size).size();
    if (length <= static_cast<std::size_t>(PCX_BUFFER_SIZE)) return PCX_OK;
    reason(
        "%s: its PCX picture would be %zu bytes, more than the %d that pcxconv reads back "
        "(--to-png writes the picture)",
        pattern_name, length, PCX_BUFFER_SIZE);
    return PCX_BAD_INPUT;
}

bool write_pcx(int fd, const std::uint8_t* pattern, int size, long* written, std::string* why) {
    const std::vector<std::uint8_t> pcx_file = pattern_to_pcx(pattern, size);
    errno = 0;
    const bool ok = dos::write_all(fd, pcx_file.data(), pcx_file.size());
    *written = static_cast<long>(pcx_file.size());
    if (!ok) *why = std::strerror(errno ? errno : EIO);
    return ok;
}

// Every pattern of whole bands has its PNG picture.
int refuse_none(const char*, const std::uint8_t*, int) { return PCX_OK; }

const PictureFormat PCX_FORMAT = {refuse_pcx, write_pcx};
const PictureFormat PNG_FORMAT = {refuse_none, write_png};

int to_picture_main(const PictureFormat& format, const char* pattern_name, const char* picture_name,
                    bool raw) {
    std::memset(file_buffer, 0, sizeof file_buffer);
    std::memset(pattern_buffer, 0, sizeof pattern_buffer);
    const int size = read_pattern(pattern_name, raw);
    if (size <= 0) return PCX_BAD_INPUT;
    if (dos::same_file(pattern_name, picture_name)) {
        reason("can't write %s: it is the input file %s", picture_name, pattern_name);
        return PCX_BAD_OUTPUT;
    }
    if (int refused = format.refuse(pattern_name, pattern_buffer, size)) return refused;
    if (last_row_lit(pattern_buffer, size)) {
        const int rows = pattern_rows(size);
        warning(
            "%s has lit dots in its last row, which pcxconv does not read from a %dx%d picture: %s is %dx%d, "
            "with a blank row below, so that they convert back",
            pattern_name, SCREEN_WIDTH, rows, picture_name, SCREEN_WIDTH, rows + 1);
    }

    dos::OutFile out;
    errno = 0;
    if (out.open(picture_name) < 0) {
        reason("can't create %s: %s", picture_name, std::strerror(errno ? errno : ENOENT));
        return PCX_BAD_OUTPUT;
    }
    long written = 0;
    std::string why;
    bool ok = format.write(out.fd(), pattern_buffer, size, &written, &why);
    if (ok && !out.commit()) {
        ok = false;
        why = std::strerror(errno ? errno : EIO);
    }
    if (!ok) {
        out.discard();
        reason("can't write %s: %s", picture_name, why.c_str());
        return PCX_BAD_OUTPUT;
    }
    std::printf("Done, file is %ld bytes long\r\n", written);
    return PCX_OK;
}

}  // namespace

int to_pcx_main(const char* pattern_name, const char* picture_name, bool raw) {
    return to_picture_main(PCX_FORMAT, pattern_name, picture_name, raw);
}

int to_png_main(const char* pattern_name, const char* picture_name, bool raw) {
    return to_picture_main(PNG_FORMAT, pattern_name, picture_name, raw);
}

}  // namespace pcx
