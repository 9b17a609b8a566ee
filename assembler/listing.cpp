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

#include "clock.h"
#include "dosfs.h"
#include "numbers.h"
#include "state.h"
#include "symbols.h"

int lline = 100;
int lpage;
int ccnt;

namespace {

// The statement text of the current listing line has been written: a
// continuation line gets no text.
int part1;

// Width of the code field, in columns.
constexpr int CODE_COLUMNS = 16;
// A page is full once this many lines are counted (the header counts 2).
constexpr int PAGE_LINES = 58;

bool listing_on() { return list && pass == 2 && stdlst; }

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

// The start of a listing line: line number and address.
void line_start() {
    if (!listing_on()) return;
    begpage();
    char num[8];
    itou(lin, num, 6);
    std::fputs(num, stdlst);
    itox(loc, num, 6);
    std::fputs(num, stdlst);
    std::fputc(' ', stdlst);
    ccnt = 0;
    ++lline;
}

}  // namespace

void listing_begin_pass() {
    lpage = 0;
    lline = 100;
}

int begpage() {
    if (!list || !stdlst) return 0;
    if (include) upper_inc_fn();
    if (lline < PAGE_LINES) return 0;
    std::string text = header_file_text();
    lline = 2;
    ++lpage;
    if (lpage > 1) std::fputs("\n\f", stdlst);
    std::fputs("file: ", stdlst);
    std::fwrite(text.data(), 1, text.size(), stdlst);
    // The page number takes 3 columns; a number of more digits is shown
    // whole rather than cut.
    std::fprintf(stdlst, "    page: %3d", lpage);
    if (lpage == 1) {
        char date[32];
        dos::format_time(dos::now(), date, sizeof date);
        std::fprintf(stdlst, "               %s\n", date);
    }
    std::fputc('\n', stdlst);
    return 1;
}

void begline() {
    part1 = 0;
    line_start();
}

void listcode(std::int32_t value, int sz, const char* suff) {
    if (!listing_on()) return;
    if (sz < 0) sz = 0;
    if (sz > 4) sz = 4;
    int w = 2 * sz + static_cast<int>(std::strlen(suff));
    if (ccnt + w > CODE_COLUMNS) {
        endline();
        line_start();
    }
    static const char hex[] = "0123456789ABCDEF";
    std::uint32_t v = static_cast<std::uint32_t>(value);
    char buf[8];
    for (int k = 0; k < sz; ++k) {
        unsigned b = (v >> (8 * k)) & 0xFF;
        buf[2 * k] = hex[b >> 4];
        buf[2 * k + 1] = hex[b & 0xF];
    }
    std::fwrite(buf, 1, static_cast<std::size_t>(2 * sz), stdlst);
    std::fputs(suff, stdlst);
    ccnt += w;
}

void endline() {
    if (!listing_on()) return;
    if (part1) {
        std::fputc('\n', stdlst);
        return;
    }
    part1 = 1;
    // The statement text, tabs expanded to the next multiple of 8 columns
    // of the text; at most the 255 characters that `line` holds, so the
    // expanded text needs fewer than 8 * 256 bytes.
    char out[8 * sizeof line + CODE_COLUMNS + 2];
    std::size_t n = 0;
    while (ccnt < CODE_COLUMNS) {
        out[n++] = ' ';
        ++ccnt;
    }
    std::size_t col = 0;
    bool ended = false;
    for (std::size_t i = 0; i < sizeof line && line[i]; ++i) {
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
        if (c == '\n') {
            ended = true;
            break;
        }
    }
    if (!ended) out[n++] = '\n';
    std::fwrite(out, 1, n, stdlst);
}

void begsymbols() {
    ccnt = 0;
    if (list && !begpage()) {
        std::fputs("\n", stdlst);
        ++lline;
    }
}

void show(const unsigned char* cp) {
    if (!list || !stdlst) return;
    begpage();
    char num[8];
    itox(rec_value(cp), num, 5);
    std::fputs(num, stdlst);
    int flags = rec_flags(cp);
    std::fputs((flags & 3) == 1 ? "' " : "  ", stdlst);
    std::size_t len = strnlen(reinterpret_cast<const char*>(cp), 33);
    std::fwrite(cp, 1, len, stdlst);
    ccnt += static_cast<int>(len) + 6;
    if (flags & SYM_LABEL) {
        std::fputc(':', stdlst);
        ++ccnt;
    }
    if (flags & SYM_ENTRY) {
        std::fputc(':', stdlst);
        ++ccnt;
    }
    if (flags & SYM_EXTERNAL) {
        std::fputs("##", stdlst);
        ccnt += 2;
    }
    if (ccnt >= 40) {
        std::fputc('\n', stdlst);
        ++lline;
        ccnt = 0;
    } else {
        while (ccnt % 40 != 0) {
            std::fputc(' ', stdlst);
            ++ccnt;
        }
    }
}

void listing_reset() {
    lline = 100;
    lpage = 0;
    ccnt = 0;
    part1 = 0;
}
