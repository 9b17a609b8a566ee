// Fuzz target for the converter: the input is a PCX file. It goes through
// the whole program (pcxconv_main with compression, in a private temporary
// directory: reading, conversion, packing, writing, verification), then
// through the steps one by one, each checked (abort on a failure):
//   - read_pcx gives the size and the pattern that a plain reading of the
//     rules (header checks, run-length decoding, cells of column bytes)
//     gives, computed here independently;
//   - the escape byte is the least used value of 00..FE, the lowest of equal
//     counts;
//   - every pattern packs and expands back to itself: with the chosen escape
//     byte and with one taken from the input, through pack_stream and
//     unpack_stream with room for the worst case (2n + 8 bytes), and
//     through pack_pattern/unpack_pattern whenever packing pays;
//   - the emulated screen holds exactly the pattern's pixels in the
//     interleaved CGA layout (left 320x200; the right half stays dark), and
//     its terminal rendering stays within the size asked for;
//   - the way back: the input read as a pattern file (`--to-pcx`) is
//     refused, or gives a PCX picture that reads back as the pattern the
//     file holds; a 9600-byte pattern of the input gives a PCX picture that
//     reads back as itself (when within 16384 bytes) and a PNG picture.
// Nothing is shown on a terminal and no key is waited for. The temporary
// directory is removed when the process exits.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pack.h"
#include "pcx.h"
#include "pngread.h"
#include "preview.h"
#include "topicture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "pcx_fuzz: check failed: %s\n", what);
        std::abort();
    }
}

void write_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::int16_t field16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// The pattern by the rules, or, in `size`, the refusal: 0 or less.
struct Expected {
    int size = 0;
    Bytes pattern;
};

Expected reference(const std::uint8_t* file, std::size_t length) {
    Expected e;
    e.size = -1;
    if (length < 128 || file[0] != 10 || file[3] > 1 || length > 16384) return e;
    const int xmax = field16(file + 8), ymax = field16(file + 10), bpl = field16(file + 66);
    // 16-bit arithmetic: (Xmax + 1) / 8, at most 40 cells; bands for the
    // values 0, 8, 16, ... below Ymax.
    int cells = static_cast<std::int16_t>(static_cast<std::uint16_t>(xmax + 1)) / 8;
    if (cells > 40) cells = 40;
    int bands = 0;
    for (int y = 0; y < ymax; y += 8)
        ++bands;
    if (bpl <= 0) return e;
    if (static_cast<long>(ymax) * bpl > 16384) return e;
    if (cells <= 0 || bands <= 0) {
        e.size = 0;
        return e;
    }
    if (8L * cells * bands > 16384) return e;

    // Run-length decoding of the data after the header, every byte inverted.
    Bytes picture(16384, 0);
    const std::uint8_t* data = file + 128;
    const std::size_t n = length - 128;
    long out = 0;
    int pending = 0, fill = 0, rows = 0;
    for (std::size_t i = 0; i < n && rows < ymax; ++i) {
        const std::uint8_t b = data[i];
        if (pending == 0 && b > 0xC0) {
            pending = b & 0x3F;
        } else {
            const int count = pending ? pending : 1;
            for (int k = 0; k < count; ++k, ++out)
                if (out < 16384) picture[out] = static_cast<std::uint8_t>(~b);
            fill += count;
            pending = 0;
        }
        if (fill >= bpl) {
            fill = 0;
            ++rows;
        }
    }
    // Cells of 8 column bytes: bit (7 - r) of byte m is bit (7 - m) of row r.
    for (int band = 0; band < bands; ++band)
        for (int k = 0; k < cells; ++k)
            for (int m = 0; m < 8; ++m) {
                std::uint8_t v = 0;
                for (int r = 0; r < 8; ++r) {
                    const long at = (8L * band + r) * bpl + k;
                    const std::uint8_t row = at < 16384 ? picture[at] : 0;
                    if (row & (0x80 >> m)) v = static_cast<std::uint8_t>(v | 0x80 >> r);
                }
                e.pattern.push_back(v);
            }
    e.size = static_cast<int>(e.pattern.size());
    return e;
}

// Packs the n bytes at src with `escape` into a stream with room for the
// worst case, expands it again and compares.
void round_trip(const std::uint8_t* src, int n, std::uint8_t escape) {
    Bytes packed(2 * static_cast<std::size_t>(n) + 8);
    const int len = pcx::pack_stream(packed.data(), packed.size(), src, n, escape);
    check(len >= 0, "packing fails with room for the worst case");
    check(static_cast<std::size_t>(len) <= packed.size(), "packed stream longer than its room");
    Bytes back(static_cast<std::size_t>(n) + 1);
    const int got = pcx::unpack_stream(back.data(), back.size(), packed.data(), len, escape);
    check(got == n, "a packed stream expands to another length");
    check(std::memcmp(back.data(), src, static_cast<std::size_t>(n)) == 0,
          "a packed stream expands to other bytes");
}

// read_pcx() from the first state of a run (zeroed buffers) on `name`.
int read_fresh(const char* name) {
    std::memset(pcx::file_buffer, 0, sizeof pcx::file_buffer);
    std::memset(pcx::picture_buffer, 0, sizeof pcx::picture_buffer);
    std::memset(pcx::pattern_buffer, 0, sizeof pcx::pattern_buffer);
    return pcx::read_pcx(name);
}

int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return pcx::pcxconv_main(static_cast<int>(args.size()), argv.data());
}

std::string dir;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

void remove_dir() {
    if (!dir.empty()) nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No terminal: the program's messages go nowhere, no key is waited for.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The private directory is entered at the first input, once libFuzzer
    // has read the files and directories named on its command line.
    if (dir.empty()) {
        char tmpl[] = "/tmp/pcxfuzzXXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        std::atexit(remove_dir);
        if (chdir(dir.c_str()) != 0) std::abort();
    }
    write_file("IN.PCX", data, size);
    unlink("OUT.PAT");

    // The whole program, with compression and verification.
    {
        char a0[] = "pcxconv", a1[] = "IN.PCX", a2[] = "OUT.PAT", a3[] = "c";
        char* argv[] = {a0, a1, a2, a3, nullptr};
        const int status = pcx::pcxconv_main(4, argv);
        check(status == pcx::PCX_OK || status == pcx::PCX_BAD_INPUT,
              "pcxconv ends with an unexpected status");
        struct stat st;
        const bool written = stat("OUT.PAT", &st) == 0;
        check(written == (status == pcx::PCX_OK), "output file and status disagree");
    }

    // The input as a pattern file: refused, or a PCX picture of its pattern.
    {
        unlink("BACK.PCX");
        const int status = run({"pcxconv", "--to-pcx", "IN.PCX", "BACK.PCX"});
        check(status == pcx::PCX_OK || status == pcx::PCX_BAD_INPUT,
              "--to-pcx ends with an unexpected status");
        check((access("BACK.PCX", F_OK) == 0) == (status == pcx::PCX_OK),
              "--to-pcx: output file and status disagree");
        if (status == pcx::PCX_OK) {
            const int held_size = pcx::read_pattern("IN.PCX");
            check(held_size > 0, "--to-pcx took a file that read_pattern refuses");
            const Bytes held(pcx::pattern_buffer, pcx::pattern_buffer + held_size);
            check(read_fresh("BACK.PCX") == held_size, "--to-pcx: its picture is not read back");
            check(std::memcmp(pcx::pattern_buffer, held.data(), held.size()) == 0,
                  "--to-pcx: its picture reads back as another pattern");
        }
    }

    // A PNG picture: read within the pattern buffer, or refused.
    if (pcx::is_png(data, size)) {
        const int n = read_fresh("IN.PCX");
        check(n <= pcx::PCX_BUFFER_SIZE, "a PNG picture makes a pattern larger than the buffer");
        return 0;
    }

    // Reading and conversion against the rules.
    const Expected want = reference(data, size);
    const int n = read_fresh("IN.PCX");
    check((n > 0) == (want.size > 0), "read_pcx accepts or refuses against the rules");
    if (n <= 0) return 0;
    check(n == want.size, "pattern size differs from the rules");
    check(std::memcmp(pcx::pattern_buffer, want.pattern.data(), static_cast<std::size_t>(n)) == 0,
          "pattern bytes differ from the rules");

    // A pattern of the device's size comes back from its PCX picture, and
    // makes a PNG picture.
    if (n == pcx::SCREEN_PATTERN_SIZE) {
        const Bytes p(pcx::pattern_buffer, pcx::pattern_buffer + n);
        const Bytes back = pcx::pattern_to_pcx(p.data());
        if (back.size() <= static_cast<std::size_t>(pcx::PCX_BUFFER_SIZE)) {
            write_file("BACK.PCX", back.data(), back.size());
            check(read_fresh("BACK.PCX") == n, "the PCX picture of a pattern is not read back");
            check(std::memcmp(pcx::pattern_buffer, p.data(), p.size()) == 0,
                  "the PCX picture of a pattern reads back as another pattern");
        }
        write_file("P.PAT", p.data(), p.size());
        check(run({"pcxconv", "--to-png", "P.PAT", "P.PNG"}) == pcx::PCX_OK, "--to-png fails");
        std::memcpy(pcx::pattern_buffer, p.data(), p.size());
    }

    // The escape byte.
    long count[256] = {0};
    for (int i = 0; i < n; ++i)
        ++count[pcx::pattern_buffer[i]];
    const std::uint8_t escape = pcx::choose_escape(pcx::pattern_buffer, n);
    check(escape != 0xFF, "FF chosen as the escape byte");
    for (int v = 0; v < 0xFF; ++v)
        check(count[v] > count[escape] || (count[v] == count[escape] && v >= escape),
              "the escape byte is not the least used, lowest value");

    // Every pattern packs and expands back to itself.
    round_trip(pcx::pattern_buffer, n, escape);
    round_trip(pcx::pattern_buffer, n, size > 1 ? data[1] : 0);
    const Bytes pattern(pcx::pattern_buffer, pcx::pattern_buffer + n);
    const int len = pcx::pack_pattern(pattern.data(), pcx::file_buffer, n);
    if (len > 0) {
        check(len <= n, "a packed file longer than the pattern");
        check(pcx::file_buffer[4] == escape, "the header holds another escape byte");
        std::memset(pcx::verify_buffer, 0, sizeof pcx::verify_buffer);
        const int got = pcx::unpack_pattern(pcx::file_buffer, len);
        check(got == n, "a packed file expands to another length");
        check(std::memcmp(pcx::verify_buffer, pattern.data(), static_cast<std::size_t>(n)) == 0,
              "a packed file expands to other bytes");
    } else {
        check(len == -1, "packing gives neither a length nor -1");
    }

    // The screen: pixel (x, y) is bit 7 - (y & 7) of pattern byte
    // (y / 8) * 320 + x, at byte (y & 1) * 2000h + (y >> 1) * 80 + (x >> 3),
    // bit 7 - (x & 7).
    std::memset(pcx::cga_screen, 0, sizeof pcx::cga_screen);
    pcx::draw_pattern(pattern.data(), n);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int index = (y / 8) * 320 + x;
            const bool lit = index < n && (pattern[index] >> (7 - (y & 7)) & 1);
            const long off = (y & 1) * 0x2000L + (y >> 1) * 80L + (x >> 3);
            check(((pcx::cga_screen[off] >> (7 - (x & 7))) & 1) == (lit ? 1 : 0), "screen pixel");
            check(pcx::screen_pixel(x, y) == lit, "screen_pixel");
        }
        const std::uint8_t* right = pcx::cga_screen + (y & 1) * 0x2000L + (y >> 1) * 80L + 40;
        for (int b = 0; b < 40; ++b)
            check(right[b] == 0, "a pixel in the right half of the screen");
    }
    // The terminal rendering stays within the columns and rows asked for.
    const int cols = 1 + data[size / 2] % 200, rows = 1 + data[size / 3] % 80;
    const bool utf8 = (data[2] & 1) != 0;
    const std::string text = pcx::render_screen(cols, rows, utf8);
    int lines = 1, width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++lines;
            width = 0;
            continue;
        }
        if (utf8 && c >= 0x80) {
            check(c == 0xE2 && i + 2 < text.size(), "a braille character");
            i += 2;
        }
        ++width;
        check(width <= cols, "a rendered line wider than asked");
    }
    check(lines <= rows, "more rendered lines than asked");
    return 0;
}
