#include "pcx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dosfs.h"
#include "messages.h"
#include "outfile.h"
#include "pack.h"
#include "pngread.h"
#include "preview.h"
#include "topicture.h"

namespace pcx {

std::uint8_t file_buffer[PCX_BUFFER_SIZE];
std::uint8_t picture_buffer[PCX_BUFFER_SIZE];
std::uint8_t pattern_buffer[PCX_BUFFER_SIZE];
std::uint8_t verify_buffer[PCX_BUFFER_SIZE];

namespace {

constexpr int PCX_HEADER_SIZE = 128;
constexpr int PCX_PLANES_OFFSET = 65;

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
    return cells > SCREEN_CELLS ? SCREEN_CELLS : cells;
}

int pattern_bands(std::int16_t ymax) { return ymax > 0 ? (ymax + 7) / 8 : 0; }

std::int16_t convert_picture(const std::uint8_t* data, std::int16_t bytes_per_line, std::int16_t xmax,
                             std::int16_t ymax, int length) {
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

    return static_cast<std::int16_t>(picture_to_pattern(bpl, cells, bands));
}

int picture_to_pattern(int bytes_per_line, int cells, int bands) {
    // Bit (7 - r) of cell byte m is bit (7 - m) of the band's row r.
    int size = 0;
    for (int band = 0; band < bands; band++) {
        long top = 8L * band;
        for (int k = 0; k < cells; k++) {
            std::uint8_t row[8];
            for (int r = 0; r < 8; r++)
                row[r] = picture_at((top + r) * bytes_per_line + k);
            for (int m = 0; m < 8; m++) {
                std::uint8_t b = 0;
                for (int r = 0; r < 8; r++)
                    if (row[r] & (0x80 >> m)) b |= static_cast<std::uint8_t>(0x80 >> r);
                if (size < PCX_BUFFER_SIZE) pattern_buffer[size] = b;
                size++;
            }
        }
    }
    return size;
}

bool refuse_too_large(const char* name, long width, long height, const char* decoder) {
    if (width <= SCREEN_WIDTH && height <= SCREEN_HEIGHT) return false;
    reason(
        "%s is %ldx%ld; the converter reads %dx%d pictures (pamscale -width %d -height %d makes one: %s %s | "
        "pamscale -width %d -height %d | ppmtopgm | pgmtopbm -threshold | ppmtopcx > SMALL.PCX)",
        name, width, height, SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT, decoder, name,
        SCREEN_WIDTH, SCREEN_HEIGHT);
    return true;
}

namespace {

// What a file of this mode is, when it is not a regular file; else nullptr.
const char* other_kind(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a file of another kind";
}

void refuse_kind(const char* name, const char* kind) {
    reason("can't open %s: it is %s, not a regular file", name, kind);
}

}  // namespace

std::FILE* open_input(const char* name) {
    const std::string path = dos::resolve(name);
    struct stat sb;
    // Refused before it is opened: opening a device may do something.
    if (!path.empty() && ::stat(path.c_str(), &sb) == 0 && other_kind(sb.st_mode)) {
        refuse_kind(name, other_kind(sb.st_mode));
        return nullptr;
    }
    errno = 0;
    // O_NONBLOCK: a FIFO put in its place since does not hold the open up.
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason("can't open %s: %s", name, std::strerror(errno ? errno : ENOENT));
        return nullptr;
    }
    const char* kind = ::fstat(fd, &sb) == 0 ? other_kind(sb.st_mode) : "a file that can't be examined";
    std::FILE* f = nullptr;
    int flags = ::fcntl(fd, F_GETFL);
    if (!kind && flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) f = ::fdopen(fd, "rb");
    if (!f) {
        int saved = errno;
        ::close(fd);
        if (kind)
            refuse_kind(name, kind);
        else
            reason("can't open %s: %s", name, std::strerror(saved ? saved : EIO));
    }
    return f;
}

namespace {

// Closes a file when it goes out of scope.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() { std::fclose(f); }
};

// The width and height of a PCX picture as the converter reads it: Xmax + 1
// by Ymax + 1, in the 16-bit fields' signed arithmetic.
long pcx_width(const std::uint8_t* head) { return field16(head + 8) + 1L; }
long pcx_height(const std::uint8_t* head) { return field16(head + 10) + 1L; }

// Checks the header of the PCX file `name`, open as `f`, whose first `got`
// bytes (at most 128) are in `head`, and reads the data after it into
// file_buffer; `data` gets the number of data bytes. False, with the reason
// given, when the file cannot be used.
bool read_file(std::FILE* f, const char* name, const std::uint8_t (&head)[PCX_HEADER_SIZE], std::size_t got,
               std::size_t* data) {
    const char* why = nullptr;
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
        if (refuse_too_large(name, pcx_width(head), pcx_height(head), "pcxtoppm")) return false;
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
    std::FILE* f = open_input(name);
    if (!f) return -1;
    std::uint8_t head[PCX_HEADER_SIZE];
    std::size_t data = 0;
    {
        FileCloser closer{f};
        std::size_t got = std::fread(head, 1, sizeof head, f);
        if (std::ferror(f)) {
            reason("can't read %s: %s", name, std::strerror(errno));
            return -1;
        }
        if (is_png(head, got)) return read_png(f, name);
        if (!read_file(f, name, head, got, &data)) return -1;
    }
    const std::int16_t xmax = field16(head + 8);
    const std::int16_t ymax = field16(head + 10);
    const std::int16_t bytes_per_line = field16(head + 66);

    std::int16_t size = convert_picture(file_buffer, bytes_per_line, xmax, ymax, static_cast<int>(data));
    if ((size == PCX_REFUSE_ROWS || size == PCX_REFUSE_PATTERN) &&
        refuse_too_large(name, pcx_width(head), pcx_height(head), "pcxtoppm"))
        return size;
    switch (size) {
    case PCX_REFUSE_BPL: reason("%s: bytes per line is %d, not positive", name, bytes_per_line); break;
    case PCX_REFUSE_ROWS:
        reason("%s: %d rows of %d bytes need more than %d bytes", name, ymax, bytes_per_line,
               PCX_BUFFER_SIZE);
        break;
    case PCX_REFUSE_PATTERN:
        reason("%s: the pattern would be %ld bytes, more than %d", name,
               8L * pattern_cells(xmax) * pattern_bands(ymax), PCX_BUFFER_SIZE);
        break;
    case 0:
        reason(
            "%s: the picture is too small for a pattern (Xmax %d, Ymax %d: less than 8 "
            "pixels wide or no rows)",
            name, xmax, ymax);
        break;
    default:
        for (const std::string& w :
             {size_warning(name, xmax, ymax, size), planes_warning(name, head[PCX_PLANES_OFFSET])})
            if (!w.empty()) warning("%s", w.c_str());
        break;
    }
    return size;
}

std::string size_warning(const char* name, std::int16_t xmax, std::int16_t ymax, int size) {
    // The picture as the converter reads it: Xmax + 1 pixels across, Ymax + 1
    // rows, of which Ymax are decoded into whole bands of 8 rows.
    return size_warning(name, xmax + 1L, ymax + 1L, pattern_cells(xmax), pattern_bands(ymax), size);
}

std::string size_warning(const char* name, long width, long height, int cells, int bands, int size) {
    if (width == SCREEN_WIDTH && height == SCREEN_HEIGHT) return std::string();
    auto count = [](int n, const char* one, const char* more) {
        return std::to_string(n) + " " + (n == 1 ? one : more);
    };
    std::string parts;
    auto part = [&](const std::string& p) { parts += (parts.empty() ? "" : "; ") + p; };
    if (width > SCREEN_WIDTH) {
        part("the columns from " + std::to_string(SCREEN_WIDTH) + " on are cut");
    } else if (width < SCREEN_WIDTH) {
        std::string p =
            "its bands are " + count(cells, "cell", "cells") + " wide, not " + std::to_string(SCREEN_CELLS);
        if (8 * cells < width) {
            const long cut = width - 8L * cells;
            p += cut == 1 ? " (the last column is cut)"
                          : " (the last " + std::to_string(cut) + " columns are cut)";
        }
        part(p);
    }
    if (height > 8 * bands) part("the rows from " + std::to_string(8 * bands) + " on are cut");
    if (bands != SCREEN_BANDS)
        part("it has " + count(bands, "band", "bands") + ", not " + std::to_string(SCREEN_BANDS));
    if (height < 8 * bands) part("the last band is filled with blank rows");
    if (size != SCREEN_PATTERN_SIZE)
        part("the pattern is " + std::to_string(size) + " bytes, not " + std::to_string(SCREEN_PATTERN_SIZE));
    return std::string(name) + " is " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, not " + std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + ": " +
           parts;
}

std::string planes_warning(const char* name, int planes) {
    if (planes <= 1) return std::string();
    const std::string n = std::to_string(planes);
    return std::string(name) + " has " + n + " planes, not 1: their lines are read as rows in turn, so the " +
           "pattern mixes the planes and holds only the top 1/" + n + " of the picture";
}

std::string verify_problem(const char* name, int written, int size, const char* path) {
    std::memset(file_buffer, 0, sizeof file_buffer);
    std::memset(verify_buffer, 0, sizeof verify_buffer);
    const std::string shown = name;
    if (!path) path = name;
    // Only a regular file can be read back: a device or a pipe would not give
    // back what was written, or would wait for ever.
    if (!dos::is_file(path))
        return "verification failed: " + shown + " is not a regular file and can't be read back";
    errno = 0;
    std::FILE* f = dos::fopen(path, "rb");
    if (!f)
        return "verification failed: can't open " + shown +
               " again: " + std::strerror(errno ? errno : ENOENT);
    // One byte more than the buffer holds tells a file that has grown.
    std::uint8_t extra;
    std::size_t got = std::fread(file_buffer, 1, sizeof file_buffer, f);
    if (got == sizeof file_buffer) got += std::fread(&extra, 1, 1, f);
    bool read_error = std::ferror(f) != 0;
    int saved = errno;
    std::fclose(f);
    if (read_error) return "verification failed: can't read " + shown + " again: " + std::strerror(saved);
    if (got != static_cast<std::size_t>(written))
        return "verification failed: " + shown + " reads back as " + std::to_string(got) + " bytes, " +
               std::to_string(written) + " were written";
    int expanded = unpack_pattern(file_buffer, written);
    if (expanded < 0) return "verification failed: " + shown + " does not begin with the packed-file header";
    if (expanded != size || std::memcmp(verify_buffer, pattern_buffer, static_cast<std::size_t>(size)) != 0)
        return "verification failed: " + shown + " does not expand to the pattern";
    return std::string();
}

namespace {

// The options of a conversion: the third and fourth arguments, known by
// their first letter in either case.
struct Conversion {
    bool compress = false;
    bool display = false;
};

struct ConversionOption {
    char letter;       // upper case; the lower case is taken too
    const char* name;  // the word the help shows ("Compress")
    const char* help;  // its lines of the help
    void (*set)(Conversion& c);
};

const ConversionOption CONVERSION_OPTIONS[] = {
    {'C', "Compress",
     "write the packed form when it is not larger than the pattern,\n"
     "and verify it by reading it back",
     [](Conversion& c) { c.compress = true; }},
    {'D', "Display", "show the picture on the terminal after writing (two keys)",
     [](Conversion& c) { c.display = true; }},
};

// What the options given with a command change.
struct WayBack {
    bool raw = false;
};

// The commands of the way back: the first argument, spelt exactly so,
// followed by a pattern file and a picture's name.
struct Command {
    const char* name;     // "--to-pcx"
    const char* picture;  // the picture's name in the usage ("OUT.PCX")
    const char* help;     // its lines of the help
    int (*run)(const char* pattern_name, const char* picture_name, bool raw);
};

const Command COMMANDS[] = {
    {"--to-pcx", "OUT.PCX",
     "write a pattern file (raw, or packed; any whole number of\n"
     "320-byte bands) as a 1-bit PCX picture that converts back to\n"
     "the same pattern",
     to_pcx_main},
    {"--to-png", "OUT.PNG",
     "write a pattern file as a 1-bit greyscale PNG, black where\n"
     "the device lights a dot, that converts back likewise",
     to_png_main},
};

int write_help();
int write_version();

// The long options. One that stands first answers at once (`answer`
// writes it and returns the exit status); one that goes with a command may
// stand anywhere after it (`set`). Each row has one of the two.
struct LongOption {
    const char* name;
    const char* help;  // its lines of the help
    int (*answer)();
    void (*set)(WayBack& w);
};

const LongOption LONG_OPTIONS[] = {
    {"--raw",
     "with --to-pcx or --to-png: take a pattern file that also\n"
     "reads as a packed one as raw (packed, with a warning,\n"
     "without --raw)",
     nullptr, [](WayBack& w) { w.raw = true; }},
    {"--help", "show this help and exit", write_help, nullptr},
    {"--version", "show the version and exit", write_version, nullptr},
};

// The help's entries: the name in a column of 14 after two blanks, the
// lines of the help from column 16 (names of up to 12 characters line up).
constexpr std::size_t HELP_NAME_WIDTH = 14;

void help_entry(std::string& out, const std::string& name, const char* help) {
    out += "  " + name;
    out += std::string(name.size() < HELP_NAME_WIDTH ? HELP_NAME_WIDTH - name.size() : 2, ' ');
    for (const char* p = help; *p; ++p) {
        out += *p;
        if (*p == '\n') out += std::string(2 + HELP_NAME_WIDTH, ' ');
    }
    out += '\n';
}

std::string make_help() {
    std::string h = "Usage: pcxconv PCX_IMAGE PATTERN_FILE [OPTION] [OPTION]\n";
    for (const Command& c : COMMANDS)
        h += std::string("       pcxconv ") + c.name + " PATTERN_FILE " + c.picture + "\n";
    std::string answers;
    for (const LongOption& o : LONG_OPTIONS)
        if (o.answer) answers += (answers.empty() ? "" : " | ") + std::string(o.name);
    h += "       pcxconv " + answers + "\n";
    h += "\n"
         "Converts a 320x240 black-and-white PCX picture into the pattern format of a\n"
         "ZR5x00 device (bands of 8 rows, cells of 8x8 pixels, 8 column bytes a cell:\n"
         "9600 bytes), and a pattern file back into a picture. A PNG picture is read\n"
         "too: a dot is lit where it is dark (luminance at most half, over white).\n"
         "\n"
         "Options of a conversion (the third and fourth arguments, known by their first\n"
         "letter in either case; any other is ignored with a warning):\n";
    for (const ConversionOption& o : CONVERSION_OPTIONS)
        help_entry(h, std::string(1, o.letter) + ", " + o.name, o.help);
    h += "\nCommands:\n";
    for (const Command& c : COMMANDS)
        help_entry(h, c.name, c.help);
    for (const LongOption& o : LONG_OPTIONS)
        help_entry(h, o.name, o.help);
    h += "\n"
         "Round trip: pcxconv PIC.PCX PIC.PAT C; pcxconv --to-pcx PIC.PAT BACK.PCX;\n"
         "pcxconv BACK.PCX AGAIN.PAT C gives AGAIN.PAT equal to PIC.PAT.\n"
         "\n"
         "Warnings (\"pcxconv: warning: ...\" on the standard error stream) tell of a\n"
         "picture that is not 320x240 or has more than one plane, and of an option\n"
         "that is not taken; the output stays the same.\n"
         "\n"
         "Exit status: 0 done; 1 usage; 2 the input file is missing or unusable;\n"
         "3 the output file cannot be written, or is the input file; 4 the packed\n"
         "file does not read back as the pattern; 128+N ended by signal N.\n"
         "Manual: man pcxconv, and pcxconv.md among the documents of keld.\n";
    return h;
}

int write_help() {
    static const std::string help = make_help();
    std::fputs(help.c_str(), stdout);
    return PCX_OK;
}

int write_version() {
    std::fputs("pcxconv 1.01\n", stdout);
    return PCX_OK;
}

void write_banner() { std::printf("PCX CONVERTER v1.01, Linux build, ZR version\n"); }

// The lower case of an ASCII letter, whatever the locale.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The conversion options as the warnings name them: "C, D", and
// "C (compress) and D (display)".
std::string option_letters(bool with_names) {
    std::string s;
    const std::size_t n = sizeof CONVERSION_OPTIONS / sizeof CONVERSION_OPTIONS[0];
    for (std::size_t i = 0; i < n; i++) {
        const ConversionOption& o = CONVERSION_OPTIONS[i];
        if (i > 0) s += with_names && i + 1 == n ? " and " : ", ";
        s += o.letter;
        if (with_names) {
            s += " (";
            for (const char* p = o.name; *p; ++p)
                s += ascii_lower(*p);
            s += ")";
        }
    }
    return s;
}

// The conversion option that an argument beginning with `c` names, or nullptr.
const ConversionOption* conversion_option(char c) {
    for (const ConversionOption& o : CONVERSION_OPTIONS)
        if (c == o.letter || c == ascii_lower(o.letter)) return &o;
    return nullptr;
}

// The arguments from the third on: the third and fourth are options, known
// by their first letter; any other option, and every argument after the
// fourth, is ignored with a warning.
void read_options(int argc, char** argv, Conversion* conversion) {
    for (int i = 3; i < argc; i++) {
        const char* arg = argv[i];
        if (i > 4) {
            warning("\"%s\" is ignored: only the third and fourth arguments are options (%s)", arg,
                    option_letters(false).c_str());
            continue;
        }
        if (const ConversionOption* o = conversion_option(arg[0]))
            o->set(*conversion);
        else
            warning("option \"%s\" is ignored: the options are %s, known by their first letter", arg,
                    option_letters(true).c_str());
    }
}

// The conversion: `pcxconv PCX_IMAGE PATTERN_FILE [option] [option]`.
int convert_main(int argc, char** argv) {
    write_banner();
    if (argc < 3) {
        std::printf("CONVERT PCX 320x240 B/W IMAGES TO ZR5x00 PATTERN FORMAT (OUTPUT BINARY FILE)\n");
        std::printf("USAGE: <pcx_image> <binary_file> [Compress] [Display]\n");
        std::fflush(stdout);
        std::fputs("pcxconv: see pcxconv --help for the long options\n", stderr);
        return PCX_USAGE;
    }
    std::memset(file_buffer, 0, sizeof file_buffer);
    std::memset(picture_buffer, 0, sizeof picture_buffer);
    std::memset(pattern_buffer, 0, sizeof pattern_buffer);
    std::memset(verify_buffer, 0, sizeof verify_buffer);

    const char* in_name = argv[1];
    const char* out_name = argv[2];
    Conversion conversion;
    read_options(argc, argv, &conversion);
    const bool compress = conversion.compress;
    const bool display = conversion.display;
    int size = read_pcx(in_name);
    if (size <= 0) return PCX_BAD_INPUT;

    if (dos::same_file(in_name, out_name)) {
        reason("can't write %s: it is the input file %s", out_name, in_name);
        return PCX_BAD_OUTPUT;
    }
    // The file is written under a temporary name and takes its own only when
    // it is complete, so that no other run and no interrupted one leaves a
    // mixed or half-written file.
    dos::OutFile out;
    errno = 0;
    if (out.open(out_name) < 0) {
        reason("can't create %s: %s", out_name, std::strerror(errno ? errno : ENOENT));
        return PCX_BAD_OUTPUT;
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
    bool ok = dos::write_all(out.fd(), src, static_cast<std::size_t>(written));
    int saved = errno;
    // The packed file is read back before it takes its name: what is checked
    // is what this run wrote, whatever another run does with the name.
    std::string problem;
    if (ok && packed) problem = verify_problem(out_name, written, size, out.written_path().c_str());
    if (ok) {
        errno = 0;
        ok = out.commit();
        saved = errno;
    } else {
        out.discard();
    }
    // The "Done" line counts the bytes handed to the write, whether or not
    // they reached the file; a failure is told on the standard error stream
    // and by the exit status, and the run goes on to the preview all the same.
    std::printf("Done, file is %d bytes long\r\n", written);
    int status = PCX_OK;
    if (!ok) {
        reason("can't write %s: %s", out_name, saved ? std::strerror(saved) : "write failed");
        status = PCX_BAD_OUTPUT;
    } else if (packed) {
        // A file that could not be written is not verified: it cannot hold
        // the pattern, and its one reason has been given.
        if (problem.empty()) {
            std::printf("Verified !\r\n");
        } else {
            reason("%s", problem.c_str());
            status = PCX_NOT_VERIFIED;
        }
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

// A way-back command with the arguments after it: --raw and the like
// anywhere ("./--raw" names a file), and exactly two file names.
int run_command(const Command& command, int argc, char** argv) {
    write_banner();
    WayBack way_back;
    const char* names[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 2; i < argc; i++) {
        const LongOption* option = nullptr;
        for (const LongOption& o : LONG_OPTIONS)
            if (o.set && std::strcmp(argv[i], o.name) == 0) option = &o;
        if (option)
            option->set(way_back);
        else {
            if (count < 2) names[count] = argv[i];
            ++count;
        }
    }
    if (count != 2) {
        reason("%s takes two file names: pcxconv %s PATTERN_FILE %s", command.name, command.name,
               command.picture);
        return PCX_USAGE;
    }
    return command.run(names[0], names[1], way_back.raw);
}

}  // namespace

int pcxconv_main(int argc, char** argv) {
    // Long options and commands stand first; no name of a conversion is
    // taken for one unless it is spelt exactly so.
    const char* first = argc >= 2 ? argv[1] : "";
    auto done = [](int status) {
        std::fflush(stdout);
        return status;
    };
    for (const LongOption& o : LONG_OPTIONS)
        if (o.answer && std::strcmp(first, o.name) == 0) return done(o.answer());
    for (const Command& c : COMMANDS)
        if (std::strcmp(first, c.name) == 0) return done(run_command(c, argc, argv));
    return convert_main(argc, argv);
}

}  // namespace pcx
