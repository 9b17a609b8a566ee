#include "pngread.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messages.h"
#include "pcx.h"

namespace pcx {

namespace {

// What read_png_rows() found.
enum PngOutcome { PNG_READ, PNG_NO_MEMORY, PNG_DAMAGED, PNG_READ_ERROR, PNG_TOO_LARGE, PNG_TOO_SMALL };

// The state of one reading. Plain data: libpng leaves read_png_rows() by
// longjmp(), so nothing in it may need a destructor. The caller frees `row`.
struct PngReading {
    std::FILE* f;
    std::uint8_t* row;  // one row as libpng gives it, after the transformations
    int read_errno;     // errno of a failed read, else 0
    char message[160];  // libpng's message, or ours for a file that ends too soon
    png_uint_32 width, height;
    int cells, bands, size;
};

void png_read_data(png_structp png, png_bytep data, png_size_t length) {
    PngReading* r = static_cast<PngReading*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fread(data, 1, length, r->f) == length) return;
    if (std::ferror(r->f)) {
        r->read_errno = errno ? errno : EIO;
        png_error(png, "read failed");
    }
    png_error(png, "the file ends too soon");
}

void png_read_fail(png_structp png, png_const_charp message) {
    PngReading* r = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    png_longjmp(png, 1);
}

// libpng's warnings (a damaged ancillary chunk, which it skips) say nothing
// about the dots.
void png_read_warn(png_structp, png_const_charp) {}

// Lights dot x of picture row y (rows of `cells` bytes).
void light_dot(int cells, long y, long x) {
    std::uint8_t& b = picture_buffer[y * cells + x / 8];
    b = static_cast<std::uint8_t>(b | (0x80 >> (x % 8)));
}

// The rows the pattern takes, pass by pass (an interlaced picture comes in
// seven passes, each a grid of its own pixels), into picture_buffer.
void read_dots(png_structp png, PngReading* r, int channels, int depth, int passes) {
    const long rows = std::min<long>(r->height - 1L, 8L * r->bands);
    const long dots = 8L * r->cells;
    const int pixel_bytes = channels * depth / 8;
    for (int pass = 0; pass < passes; pass++) {
        const bool adam7 = passes > 1;
        const long row0 = adam7 ? PNG_PASS_START_ROW(pass) : 0,
                   row_step = adam7 ? PNG_PASS_ROW_OFFSET(pass) : 1;
        const long col0 = adam7 ? PNG_PASS_START_COL(pass) : 0,
                   col_step = adam7 ? PNG_PASS_COL_OFFSET(pass) : 1;
        // The last pass ends with the rows the pattern takes; the earlier
        // ones go on through the picture, since the next pass follows them.
        const long end = pass == passes - 1 ? rows : static_cast<long>(r->height);
        for (long y = 0; y < end; y++) {
            png_read_row(png, r->row, nullptr);
            if (y >= rows || y % row_step != row0) continue;
            for (long x = col0; x < dots; x += col_step)
                if (png_dot_lit(r->row + x * pixel_bytes, channels, depth)) light_dot(r->cells, y, x);
        }
    }
}

// The part of read_png() that libpng may leave by longjmp(): nothing in it
// has a destructor.
PngOutcome read_png_rows(PngReading* r) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, png_read_fail, png_read_warn);
    if (!png) return PNG_NO_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PNG_NO_MEMORY;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return r->read_errno ? PNG_READ_ERROR : PNG_DAMAGED;
    }
    png_set_read_fn(png, r, png_read_data);
    // libpng's own limit (a million pixels a side) is lifted so that the
    // size of a picture too large can be named; the limit is checked below,
    // before any row is read.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    r->width = png_get_image_width(png, info);
    r->height = png_get_image_height(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    PngOutcome outcome = PNG_READ;
    if (r->width > PNG_LARGEST_SIDE || r->height > PNG_LARGEST_SIDE ||
        (interlaced && static_cast<long>(r->width) * r->height > PNG_LARGEST_INTERLACED))
        outcome = PNG_TOO_LARGE;
    r->cells = static_cast<int>(std::min<png_uint_32>(r->width / 8, SCREEN_CELLS));
    r->bands = static_cast<int>((r->height + 6L) / 8);  // (height - 1 + 7) / 8, as from Ymax
    if (outcome == PNG_READ && (r->cells == 0 || r->height < 2)) outcome = PNG_TOO_SMALL;
    if (outcome == PNG_READ) {
        r->bands = std::min(r->bands, PCX_BUFFER_SIZE / (8 * r->cells));
        // Palette to RGB, grey of 1, 2 and 4 bits to 8 bits, a tRNS chunk to
        // alpha; 16-bit samples stay as they are.
        png_set_expand(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const int channels = png_get_channels(png, info), depth = png_get_bit_depth(png, info);
        r->row = static_cast<std::uint8_t*>(std::malloc(png_get_rowbytes(png, info)));
        if (!r->row) png_error(png, "out of memory");
        read_dots(png, r, channels, depth, passes);
        r->size = picture_to_pattern(r->cells, r->cells, r->bands);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return outcome;
}

}  // namespace

bool is_png(const std::uint8_t* head, std::size_t got) {
    return got >= 8 && png_sig_cmp(const_cast<png_bytep>(head), 0, 8) == 0;
}

bool png_dot_lit(const std::uint8_t* samples, int channels, int depth) {
    const bool wide = depth == 16;
    auto sample = [&](int i) -> std::uint64_t {
        return wide ? (samples[2 * i] << 8 | samples[2 * i + 1]) : samples[i];
    };
    const std::uint64_t full = wide ? 65535 : 255;
    const bool colour = channels >= 3;
    const std::uint64_t red = sample(0), green = colour ? sample(1) : red, blue = colour ? sample(2) : red;
    const bool alpha = channels == 2 || channels == 4;
    const std::uint64_t a = alpha ? sample(channels - 1) : full;
    // Over white, a sample c becomes (c a + full (full - a)) / full; the
    // comparison is made on full times that, so nothing is rounded.
    const std::uint64_t white = full * (full - a);
    const std::uint64_t y = 299 * (red * a + white) + 587 * (green * a + white) + 114 * (blue * a + white);
    return y <= 500 * full * full;
}

std::int16_t read_png(std::FILE* f, const char* name) {
    std::memset(picture_buffer, 0, sizeof picture_buffer);
    PngReading r{};
    r.f = f;
    if (std::fseek(f, 0, SEEK_SET) != 0) {
        reason("can't read %s: %s", name, std::strerror(errno));
        return -1;
    }
    const PngOutcome outcome = read_png_rows(&r);
    std::free(r.row);
    const long width = r.width, height = r.height;
    switch (outcome) {
    case PNG_READ: break;
    case PNG_NO_MEMORY: reason("can't read %s: out of memory", name); return -1;
    case PNG_READ_ERROR: reason("can't read %s: %s", name, std::strerror(r.read_errno)); return -1;
    case PNG_DAMAGED: reason("%s is a damaged PNG file: %s", name, r.message); return -1;
    case PNG_TOO_SMALL:
        reason(
            "%s: the picture is too small for a pattern (%ldx%ld: less than 8 pixels wide or a single row)",
            name, width, height);
        return -1;
    case PNG_TOO_LARGE:
        // Every picture of more pixels than a limit allows is larger than
        // 320x240.
        refuse_too_large(name, width, height, "pngtopnm");
        return -1;
    }
    const std::string w = size_warning(name, width, height, r.cells, r.bands, r.size);
    if (!w.empty()) warning("%s", w.c_str());
    return static_cast<std::int16_t>(r.size);
}

}  // namespace pcx
