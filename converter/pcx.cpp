#include "pcx.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dosfs.h"
#include "pack.h"
#include "preview.h"

namespace pcx {

std::uint8_t file_buffer[PCX_BUFFER_SIZE];
std::uint8_t picture_buffer[PCX_BUFFER_SIZE];
std::uint8_t pattern_buffer[PCX_BUFFER_SIZE];
std::uint8_t verify_buffer[PCX_BUFFER_SIZE];

namespace {

constexpr int PCX_HEADER_SIZE = 128;
constexpr int MAX_CELLS = 40;

// One line on the standard error stream, after whatever the standard output
// holds so far, so that a terminal shows both in order.
void reason(const char* fmt, ...) {
    std::fflush(stdout);
    std::fputs("pcxconv: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

std::int16_t field16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// The picture byte at `index`; the rows past the buffer were never decoded
// and read as zero, as rows past Ymax do.
std::uint8_t picture_at(long index) {
    return index >= 0 && index < PCX_BUFFER_SIZE ? picture_buffer[index] : 0;
}

}  // namespace

int pattern_cells(std::int16_t xmax) {
    // (Xmax + 1) / 8 in 16 bits: Xmax 32767 wraps to -32768.
    std::int16_t width = static_cast<std::int16_t>(static_cast<std::uint16_t>(xmax) + 1u);
    int cells = width / 8;
    return cells > MAX_CELLS ? MAX_CELLS : cells;
}

int pattern_bands(std::int16_t ymax) { return ymax > 0 ? (ymax + 7) / 8 : 0; }

std::int16_t convert_picture(const std::uint8_t* data, std::int16_t bytes_per_line,
                             std::int16_t xmax, std::int16_t ymax, int length) {
    const int bpl = bytes_per_line;
    const int cells = pattern_cells(xmax);
    const int bands = pattern_bands(ymax);
    if (bpl <= 0) return PCX_REFUSE_BPL;
    if (static_cast<long>(ymax) * bpl > PCX_BUFFER_SIZE) return PCX_REFUSE_ROWS;
    if (cells <= 0 || bands <= 0) return 0;
    if (8L * cells * bands > PCX_BUFFER_SIZE) return PCX_REFUSE_PATTERN;

    // Decoding. A byte C1..FF starts a run of (byte & 3F) copies of the next
    // byte; C0 is an ordinary data byte. A row is complete once its fill has
    // reached bytes per line; what a run writes beyond the row end is not
    // carried into the next row's fill. Runs that would go past the buffer's
    // end are cut there.
    long out = 0;
    int pending = 0;
    int fill = 0;
    int rows = 0;
    for (int in = 0; in < length && rows < ymax; in++) {
        std::uint8_t e = data[in];
        if (pending == 0 && e > 0xC0) {
            pending = e & 0x3F;
        } else {
            int n = pending ? pending : 1;
            for (int i = 0; i < n; i++, out++)
                if (out < PCX_BUFFER_SIZE) picture_buffer[out] = static_cast<std::uint8_t>(e ^ 0xFF);
            fill += n;
            pending = 0;
        }
        if (fill >= bpl) {
            fill = 0;
            rows++;
        }
    }

    // Conversion: bit (7 - r) of cell byte m is bit (7 - m) of the band's row r.
    int size = 0;
    for (int band = 0; band < bands; band++) {
        long top = 8L * band;
        for (int k = 0; k < cells; k++) {
            std::uint8_t row[8];
            for (int r = 0; r < 8; r++) row[r] = picture_at((top + r) * bpl + k);
            for (int m = 0; m < 8; m++) {
                std::uint8_t b = 0;
                for (int r = 0; r < 8; r++)
                    if (row[r] & (0x80 >> m)) b |= static_cast<std::uint8_t>(0x80 >> r);
                pattern_buffer[size++] = b;
            }
        }
    }
    return static_cast<std::int16_t>(size);
}

namespace {

// Closes a file when it goes out of scope.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() { std::fclose(f); }
};

// Reads the header of the PCX file `name` into `head` and the data after it
// into file_buffer; `data` gets the number of data bytes. False, with the
// reason given, when the file cannot be used.
bool read_file(const char* name, std::uint8_t (&head)[PCX_HEADER_SIZE], std::size_t* data) {
    errno = 0;
    std::FILE* f = dos::fopen(name, "rb");
    if (!f) {
        reason("can't open %s: %s", name, std::strerror(errno ? errno : ENOENT));
        return false;
    }
    FileCloser closer{f};
    std::size_t got = std::fread(head, 1, sizeof head, f);
    const char* why = nullptr;
    if (std::ferror(f)) {
        reason("can't read %s: %s", name, std::strerror(errno));
        return false;
    }
    if (got == 0)
        why = "is empty";
    else if (head[0] != 10)
        why = "is not a PCX file (its first byte is not 10)";
    else if (got >= 4 && head[3] > 1)
        why = "has more than 1 bit per pixel";
    else if (got < sizeof head)
        why = "is too short for a PCX header of 128 bytes";
    if (why) {
        reason("%s %s", name, why);
        return false;
    }

    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0) {
        reason("can't read %s: %s", name, "not a seekable file");
        return false;
    }
    if (length > PCX_BUFFER_SIZE) {
        reason("%s is %ld bytes long, more than %d", name, length, PCX_BUFFER_SIZE);
        return false;
    }
    // The header has been read, yet some files (those of /proc, for one)
    // report a smaller length: their data cannot be measured.
    if (length < PCX_HEADER_SIZE) {
        reason("can't read %s: it reports a length of %ld bytes, less than the %d bytes of its header", name,
               length, PCX_HEADER_SIZE);
        return false;
    }
    *data = 0;
    std::size_t want = static_cast<std::size_t>(length - PCX_HEADER_SIZE);
    if (want > sizeof file_buffer) want = sizeof file_buffer;
    errno = 0;
    bool positioned = std::fseek(f, PCX_HEADER_SIZE, SEEK_SET) == 0;
    if (positioned) *data = std::fread(file_buffer, 1, want, f);
    if (!positioned || std::ferror(f)) {
        reason("can't read %s: %s", name, errno ? std::strerror(errno) : "read failed");
        return false;
    }
    return true;
}

}  // namespace

std::int16_t read_pcx(const char* name) {
    std::uint8_t head[PCX_HEADER_SIZE];
    std::size_t data = 0;
    if (!read_file(name, head, &data)) return -1;
    const std::int16_t xmax = field16(head + 8);
    const std::int16_t ymax = field16(head + 10);
    const std::int16_t bytes_per_line = field16(head + 66);

    std::int16_t size = convert_picture(file_buffer, bytes_per_line, xmax, ymax, static_cast<int>(data));
    switch (size) {
        case PCX_REFUSE_BPL:
            reason("%s: bytes per line is %d, not positive", name, bytes_per_line);
            break;
        case PCX_REFUSE_ROWS:
            reason("%s: %d rows of %d bytes need more than %d bytes", name, ymax, bytes_per_line,
                   PCX_BUFFER_SIZE);
            break;
        case PCX_REFUSE_PATTERN:
            reason("%s: the pattern would be %ld bytes, more than %d", name,
                   8L * pattern_cells(xmax) * pattern_bands(ymax), PCX_BUFFER_SIZE);
            break;
        case 0:
            reason("%s: the picture is too small for a pattern (Xmax %d, Ymax %d: less than 8 "
                   "pixels wide or no rows)",
                   name, xmax, ymax);
            break;
        default:
            break;
    }
    return size;
}

bool verify_file(const char* name, int written, int size) {
    std::memset(file_buffer, 0, sizeof file_buffer);
    std::memset(verify_buffer, 0, sizeof verify_buffer);
    // Only a regular file can be read back: a device or a pipe would not give
    // back what was written, or would wait for ever.
    if (!dos::is_file(name)) {
        reason("verification failed: %s is not a regular file and can't be read back", name);
        return false;
    }
    errno = 0;
    std::FILE* f = dos::fopen(name, "rb");
    if (!f) {
        reason("verification failed: can't open %s again: %s", name, std::strerror(errno ? errno : ENOENT));
        return false;
    }
    // One byte more than the buffer holds tells a file that has grown.
    std::uint8_t extra;
    std::size_t got = std::fread(file_buffer, 1, sizeof file_buffer, f);
    if (got == sizeof file_buffer) got += std::fread(&extra, 1, 1, f);
    bool read_error = std::ferror(f) != 0;
    int saved = errno;
    std::fclose(f);
    if (read_error) {
        reason("verification failed: can't read %s again: %s", name, std::strerror(saved));
        return false;
    }
    if (got != static_cast<std::size_t>(written)) {
        reason("verification failed: %s reads back as %zu bytes, %d were written", name, got, written);
        return false;
    }
    int expanded = unpack_pattern(file_buffer, written);
    if (expanded < 0) {
        reason("verification failed: %s does not begin with the packed-file header", name);
        return false;
    }
    if (expanded != size || std::memcmp(verify_buffer, pattern_buffer, static_cast<std::size_t>(size)) != 0) {
        reason("verification failed: %s does not expand to the pattern", name);
        return false;
    }
    return true;
}

int pcxconv_main(int argc, char** argv) {
    std::printf("PCX CONVERTER v1.01, Linux build, ZR version\n");
    if (argc < 3) {
        std::printf("CONVERT PCX 320x240 B/W IMAGES TO ZR5x00 PATTERN FORMAT (OUTPUT BINARY FILE)\n");
        std::printf("USAGE: <pcx_image> <binary_file> [Compress] [Display]\n");
        std::fflush(stdout);
        return PCX_USAGE;
    }
    std::memset(file_buffer, 0, sizeof file_buffer);
    std::memset(picture_buffer, 0, sizeof picture_buffer);
    std::memset(pattern_buffer, 0, sizeof pattern_buffer);
    std::memset(verify_buffer, 0, sizeof verify_buffer);

    const char* in_name = argv[1];
    const char* out_name = argv[2];
    int size = read_pcx(in_name);
    if (size <= 0) return PCX_BAD_INPUT;

    errno = 0;
    std::FILE* out = dos::fopen(out_name, "wb");
    if (!out) {
        reason("can't create %s: %s", out_name, std::strerror(errno ? errno : ENOENT));
        return PCX_BAD_OUTPUT;
    }

    // The third and fourth arguments are options, known by their first letter.
    bool display = false, compress = false;
    for (int i = 3; i < argc && i <= 4; i++) {
        char c = argv[i][0];
        if (c == 'D' || c == 'd') display = true;
        if (c == 'C' || c == 'c') compress = true;
    }

    const std::uint8_t* src = pattern_buffer;
    int written = size;
    bool packed = false;
    if (compress) {
        int len = pack_pattern(pattern_buffer, file_buffer, size);
        if (len > 0) {
            src = file_buffer;
            written = len;
            packed = true;
        }
    }
    errno = 0;
    bool ok = std::fwrite(src, 1, static_cast<std::size_t>(written), out) == static_cast<std::size_t>(written);
    ok = std::fflush(out) == 0 && ok;
    int saved = errno;
    ok = std::fclose(out) == 0 && ok;
    // The "Done" line counts the bytes handed to the write, whether or not
    // they reached the file; a failure is told on the standard error stream
    // and by the exit status, and the run goes on to the preview all the same.
    std::printf("Done, file is %d bytes long\r\n", written);
    int status = PCX_OK;
    if (!ok) {
        if (saved == 0) saved = errno;
        reason("can't write %s: %s", out_name, saved ? std::strerror(saved) : "write failed");
        status = PCX_BAD_OUTPUT;
    } else if (packed) {
        // A file that could not be written is not read back: it cannot hold
        // the pattern, and its one reason has been given.
        if (verify_file(out_name, written, size))
            std::printf("Verified !\r\n");
        else
            status = PCX_NOT_VERIFIED;
    }

    if (display) {
        std::printf("Press a key to display (320*200)\r\n");
        std::fflush(stdout);
        wait_key();
        show_pattern(pattern_buffer, PCX_BUFFER_SIZE);
    }
    std::fflush(stdout);
    return status;
}

}  // namespace pcx
