// The paged listing of pass 2 (-L): one line per statement with its line
// number, address, code bytes and text; continuation lines for code that does
// not fit; page headers; and the entries of the symbol table at the end.
//
// Nothing here writes unless the listing is on; begline and endline also do
// nothing in pass 1. All output goes through `stdlst`, a buffered stream.
#include "listing.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "clock.h"
#include "dosfs.h"
#include "numbers.h"
#include "state.h"
#include "symbols.h"

int lline = 100;
int lpage;
int ccnt;

bool listing_on() { return list && pass == 2 && stdlst.stream(); }

namespace {

// The statement text of the current listing line has been written: a
// continuation line gets no text.
int part1;

// Width of the code field, in columns.
constexpr int CODE_COLUMNS = 16;
// A page is full once this many lines are counted (the header counts 2).
constexpr int PAGE_LINES = 58;

// Turns `inc_fn` to upper case in place (the page header shows it so, and
// $MODULE then places it so).
void upper_inc_fn() {
    for (char* p = inc_fn; *p; ++p)
        *p = static_cast<char>(ascii_upper(*p));
}

// The file text of the page header: the main source's base name, or, while
// an include file is read, "INCNAME |Main-> MAIN".
std::string header_file_text() {
    if (include == 0) return dos::base_name(srcfn);
    std::string text(dos::base_name(inc_fn));
    if (text.size() > 132) text.resize(132);
    text += " |Main-> ";
    text += dos::base_name(srcfn);
    if (text.size() > 264) text.resize(264);
    return text;
}

constexpr char HEX[] = "0123456789ABCDEF";

// "000102...FEFF": the two hex digits of each byte value, high digit first.
struct HexPairs {
    char text[512];
    constexpr HexPairs() : text() {
        for (int b = 0; b < 256; ++b) {
            text[2 * b] = HEX[b >> 4];
            text[2 * b + 1] = HEX[b & 0xF];
        }
    }
};
constexpr HexPairs HEX_PAIRS;

void put_hex_pair(char* out, std::uint32_t byte) { std::memcpy(out, HEX_PAIRS.text + 2 * (byte & 0xFF), 2); }

// `u` in decimal, right-justified in `width` places filled with blanks, as
// itou writes it; the caller's value fits.
template <int width>
void put_decimal(char* out, std::uint32_t u) {
    for (int pos = width - 1; pos >= 0; --pos) {
        out[pos] = static_cast<char>('0' + u % 10);
        u /= 10;
    }
    // The zeros before the first other digit, but the last place, are blanks.
    for (int pos = 0; pos < width - 1 && out[pos] == '0'; ++pos)
        out[pos] = ' ';
}

// `u` (at most FFFFH) in hex, right-justified in `width` (4 or more)
// places filled with blanks, as itox writes it: four digits from the table,
// then the zeros before the first other digit, but the last place, made
// blanks.
template <int width>
void put_hex_field(char* out, std::uint32_t u) {
    static_assert(width >= 4, "four hex places");
    for (int pos = 0; pos < width - 4; ++pos)
        out[pos] = ' ';
    char* digits = out + width - 4;
    put_hex_pair(digits, u >> 8);
    put_hex_pair(digits + 2, u);
    const int used = u == 0 ? 1 : (32 - __builtin_clz(u) + 3) / 4;
    for (int pos = 0; pos < 4 - used; ++pos)
        digits[pos] = ' ';
}

// Where the statement text of `line` ends for the listing (at its NUL, or
// after its first line feed), and whether a tab comes before that.
struct TextEnd {
    std::size_t len;
    bool lf;
    bool tab;
};

// Copies `line` to `out` (which has room for all of it) at least up to the
// end of its statement text, and tells where that is.
TextEnd copy_text(char* out) {
#if defined(__SSE2__)
    static_assert(sizeof line % 16 == 0, "the line is read in blocks of 16 bytes");
    // Sixteen bytes at a time: a bit for each NUL, line feed and tab.
    const __m128i nul = _mm_setzero_si128(), lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t');
    bool tabs = false;
    for (std::size_t i = 0; i < sizeof line; i += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), w);
        const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, nul)));
        const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, lf)));
        const unsigned tab_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, tab)));
        if (const unsigned end = nuls | lfs) {
            const unsigned before = (end & -end) - 1;  // the bits below the first end
            const bool is_lf = (lfs & (end & -end)) != 0;
            return TextEnd{i + static_cast<std::size_t>(__builtin_ctz(end)) + (is_lf ? 1 : 0), is_lf,
                           tabs || (tab_bits & before) != 0};
        }
        tabs = tabs || tab_bits != 0;
    }
    return TextEnd{sizeof line, false, tabs};
#else
    std::size_t len = strnlen(line, sizeof line);
    const char* lf = static_cast<const char*>(std::memchr(line, '\n', len));
    if (lf) len = static_cast<std::size_t>(lf - line) + 1;
    std::memcpy(out, line, len);
    return TextEnd{len, lf != nullptr, std::memchr(line, '\t', len) != nullptr};
#endif
}

// The low `sz` bytes of `v`, low byte first, in hex digits at `out`.
void put_hex_bytes(char* out, std::uint32_t v, int sz) {
    for (int k = 0; k < sz; ++k)
        put_hex_pair(out + 2 * k, v >> (8 * k));
}

// At most `N` bytes made by `make(out)`, which returns their count, put on
// the listing stream: made in the stream's buffer where it has room.
template <std::size_t N, typename Make>
void emit(Make make) {
    if (char* out = stdlst.room(N)) {
        stdlst.commit(make(out));
        return;
    }
    char out[N];
    stdlst.write(out, make(out));
}

// The line number field last made, and its number: the next line's number is
// mostly one more, and its digits are then counted up in place. The five
// columns are kept in a machine word (the first column in its first byte),
// which is copied out whole: built byte by byte in memory and read back at
// once, they would make the processor wait for the bytes to be stored.
struct LineNumber {
    std::uint32_t number = 0x10000;  // none yet
    std::uint64_t text = 0;
};
LineNumber line_number;

// The five columns of the line number `n` (0 to FFFFH), as itou writes
// them, at `out`, which has room for 8 bytes (the 3 after them are left
// for the next field to write over).
void put_line_number(char* out, std::uint32_t n) {
    LineNumber& ln = line_number;
    if (n != ln.number) {
        bool counted = false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The last column one up, where it is no 9.
        const unsigned last = static_cast<unsigned>(ln.text >> 32) & 0xFF;
        if (n == ln.number + 1 && last >= '0' && last < '9') {
            ln.text += std::uint64_t{1} << 32;
            counted = true;
        }
#endif
        if (!counted) {
            char text[8] = {};
            std::memcpy(text, &ln.text, sizeof text);
            if (n == ln.number + 1) {
                for (int pos = 4; pos >= 0; --pos) {
                    char& c = text[pos];
                    if (c == '9') {
                        c = '0';
                        continue;
                    }
                    c = c == ' ' ? '1' : static_cast<char>(c + 1);
                    break;
                }
            } else {
                put_decimal<5>(text, n);
            }
            std::memcpy(&ln.text, text, sizeof text);
        }
        ln.number = n;
    }
    std::memcpy(out, &ln.text, 8);
}

// "    page: " and the page number (1 or more), as printf's "%3d" writes it:
// in 3 columns, a number of more digits whole rather than cut.
void put_page_number(unsigned page) {
    char text[32] = "    page: ";
    std::size_t n = std::strlen(text);
    char digits[12];
    int count = 0;
    for (unsigned u = page; count == 0 || u != 0; u /= 10)
        digits[count++] = static_cast<char>('0' + u % 10);
    for (int pad = count; pad < 3; ++pad)
        text[n++] = ' ';
    while (count > 0)
        text[n++] = digits[--count];
    stdlst.write(text, n);
}

// The start of a listing line: line number and address.
void line_start();

// A group of `w` columns that does not fit in the code field beside those
// already there goes on a continuation line of its own.
void make_room(int w) {
    if (ccnt + w > CODE_COLUMNS) {
        endline();
        line_start();
    }
}

void line_start() {
    if (!listing_on()) return;
    // A new page, or the include file's name upper-cased.
    if (lline >= PAGE_LINES || include) begpage();
    // itou(lin) and itox(loc) in 5 columns each, and a blank.
    emit<11>([](char* out) {
        put_line_number(out, static_cast<std::uint32_t>(lin) & 0xFFFFu);
        put_hex_field<5>(out + 5, static_cast<std::uint32_t>(loc) & 0xFFFFu);
        out[10] = ' ';
        return std::size_t{11};
    });
    ccnt = 0;
    ++lline;
}

}  // namespace

void listing_begin_pass() {
    lpage = 0;
    lline = 100;
}

int begpage() {
    if (!list || !stdlst.stream()) return 0;
    if (include) upper_inc_fn();
    if (lline < PAGE_LINES) return 0;
    std::string text = header_file_text();
    lline = 2;
    ++lpage;
    if (lpage > 1) stdlst.puts("\n\f");
    stdlst.puts("file: ");
    stdlst.write(text.data(), text.size());
    put_page_number(static_cast<unsigned>(lpage));
    if (lpage == 1) {
        char date[32];
        dos::format_time(dos::now(), date, sizeof date);
        stdlst.printf("               %s\n", date);
    }
    stdlst.putc('\n');
    return 1;
}

void begline() {
    part1 = 0;
    line_start();
}

void listcode(std::int32_t value, int sz, const char* mark) {
    if (!listing_on()) return;
    if (sz < 0) sz = 0;
    if (sz > 4) sz = 4;
    int w = 2 * sz + static_cast<int>(std::strlen(mark));
    make_room(w);
    std::uint32_t v = static_cast<std::uint32_t>(value);
    emit<16>([v, sz, mark](char* out) {
        put_hex_bytes(out, v, sz);
        std::size_t n = static_cast<std::size_t>(2 * sz);
        for (const char* p = mark; *p && n < 16; ++p)
            out[n++] = *p;
        return n;
    });
    ccnt += w;
}

void listbytes(std::int32_t value, int sz) {
    if (!listing_on()) return;
    if (sz < 1 || sz > 4) {
        listcode(value, sz, " ");
        return;
    }
    int w = 2 * sz + 1;
    make_room(w);
    std::uint32_t v = static_cast<std::uint32_t>(value);
    emit<9>([v, sz](char* out) {
        put_hex_bytes(out, v, sz);
        out[2 * sz] = ' ';
        return static_cast<std::size_t>(2 * sz + 1);
    });
    ccnt += w;
}

void endline() {
    if (!listing_on()) return;
    if (part1) {
        stdlst.putc('\n');
        return;
    }
    part1 = 1;
    // The statement text, tabs expanded to the next multiple of 8 columns
    // of the text; at most the 255 characters that `line` holds, so the
    // expanded text needs fewer than 8 * 256 bytes. It ends at its NUL, or
    // after its line feed.
    std::size_t pad = ccnt < CODE_COLUMNS ? static_cast<std::size_t>(CODE_COLUMNS - ccnt) : 0;
    if (ccnt < CODE_COLUMNS) ccnt = CODE_COLUMNS;
    emit<8 * sizeof line + CODE_COLUMNS + 2>([pad](char* out) {
        // The room holds more than the padding and the whole of `line`, so
        // both are copied in whole blocks and only the bytes that belong are
        // counted.
        std::memcpy(out, "                ", CODE_COLUMNS);
        std::size_t n = pad;
        const TextEnd text = copy_text(out + n);
        const std::size_t len = text.len;
        if (!text.tab) {
            n += len;
        } else {
            std::size_t col = 0;
            for (std::size_t i = 0; i < len; ++i) {
                char c = line[i];
                if (c == '\t') {
                    do {
                        out[n++] = ' ';
                        ++col;
                    } while (col % 8 != 0);
                    continue;
                }
                out[n++] = c;
                ++col;
            }
        }
        if (!text.lf) out[n++] = '\n';
        return n;
    });
}

void begsymbols() {
    ccnt = 0;
    if (list && !begpage()) {
        stdlst.puts("\n");
        ++lline;
    }
}

void show(const unsigned char* cp) {
    if (!list || !stdlst.stream()) return;
    begpage();
    // The entry in one piece: the value, the relocation mark, the name, its
    // marks, and the line end or the blanks to the next column of 40. The
    // name (at most 33 bytes of the record) and 40 blanks are copied whole,
    // and only as many bytes as belong are counted.
    emit<4 + 2 + 33 + 4 + 40>([cp](char* out) {
        std::size_t n = 4;
        put_hex_field<4>(out, static_cast<std::uint32_t>(rec_value(cp)) & 0xFFFFu);
        int flags = rec_flags(cp);
        out[n++] = (flags & 3) == 1 ? '\'' : ' ';
        out[n++] = ' ';
        std::memcpy(out + n, cp, 33);
        std::size_t len = strnlen(reinterpret_cast<const char*>(cp), 33);
        n += len;
        ccnt += static_cast<int>(len) + 6;
        if (flags & SYM_LABEL) {
            out[n++] = ':';
            ++ccnt;
        }
        if (flags & SYM_ENTRY) {
            out[n++] = ':';
            ++ccnt;
        }
        if (flags & SYM_EXTERNAL) {
            out[n++] = '#';
            out[n++] = '#';
            ccnt += 2;
        }
        if (ccnt >= 40) {
            out[n++] = '\n';
            ++lline;
            ccnt = 0;
        } else {
            // Fewer than 40 blanks, to the next multiple of 40 columns.
            const int pad = (40 - ccnt % 40) % 40;
            std::memset(out + n, ' ', 40);
            n += static_cast<std::size_t>(pad);
            ccnt += pad;
        }
        return n;
    });
}

void listing_reset() {
    lline = 100;
    lpage = 0;
    ccnt = 0;
    part1 = 0;
    line_number = LineNumber{};
}
