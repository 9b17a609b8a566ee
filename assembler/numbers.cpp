// Conversions between numbers and text: the readers of numeric constants in
// every radix, the right-justified writers of the listing and macro labels,
// the collating order of keyword matching, and the argument fetcher.
#include "numbers.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int digitval(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isdec(int c) { return c >= '0' && c <= '9'; }

// Collating weights of the codes 0 to 127: punctuation first, then digits,
// then letters, with a lower-case letter weighing as its upper-case one.
struct UlexTable {
    unsigned char w[128];
};
constexpr UlexTable make_ulex() {
    UlexTable t{};
    for (int c = 0; c < 128; ++c) {
        int v = 101;  // DEL
        if (c <= 0x2F)
            v = c;
        else if (c <= 0x39)
            v = 65 + (c - 0x30);
        else if (c <= 0x40)
            v = 48 + (c - 0x3A);
        else if (c <= 0x5A)
            v = 75 + (c - 0x41);
        else if (c <= 0x60)
            v = 55 + (c - 0x5B);
        else if (c <= 0x7A)
            v = 75 + (c - 0x61);
        else if (c <= 0x7E)
            v = 61 + (c - 0x7B);
        t.w[c] = (unsigned char)v;
    }
    return t;
}
constexpr UlexTable Ulex = make_ulex();

// A byte from 0x80 on (negative as a signed character) has no weight in the
// table; it weighs its own code above every table weight, so it equals only
// itself.
int weight(int c) {
    c &= 0xFF;
    return c < 128 ? Ulex.w[c] : c;
}

}  // namespace

int utoi(const char* decstr, std::int32_t* nbr) {
    *nbr = 0;
    std::uint32_t v = 0;
    int n = 0;
    for (const char* p = decstr; isdec(*p); ++p) {
        std::uint32_t nv = v * 10u + (std::uint32_t)(*p - '0');
        // Only a carry out of a negative value into a non-negative one counts
        // as overflow; other wrap-arounds are accepted modulo 2^32.
        if ((v & 0x80000000u) && !(nv & 0x80000000u)) return -2;
        v = nv;
        *nbr = (std::int32_t)v;
        ++n;
    }
    return n;
}

int xtoi(const char* hexstr, std::int32_t* nbr) {
    *nbr = 0;
    const char* p = hexstr;
    int n = 0;
    while (*p == '0') {
        ++p;
        ++n;
    }
    std::uint32_t v = 0;
    int sig = 0;
    for (int d; (d = digitval(*p)) >= 0; ++p) {
        if (sig == 8) return -2;  // a ninth significant digit
        v = v * 16u + (std::uint32_t)d;
        *nbr = (std::int32_t)v;
        ++sig;
        ++n;
    }
    return n;
}

int otoi(const char* octstr, std::int32_t* nbr) {
    *nbr = 0;
    std::uint16_t v = 0;
    int n = 0;
    for (const char* p = octstr; *p >= '0' && *p <= '7'; ++p) {
        std::uint16_t nv = (std::uint16_t)(v * 8u + (unsigned)(*p - '0'));
        if ((v & 0x8000u) && !(nv & 0x8000u)) return -2;
        v = nv;
        *nbr = (std::int32_t)(std::int16_t)v;
        ++n;
    }
    return n;
}

int btoi(const char* binstr, std::int32_t* nbr) {
    *nbr = 0;
    std::uint32_t v = 0;
    int n = 0;
    for (const char* p = binstr; *p == '0' || *p == '1'; ++p) {
        v = v * 2u + (std::uint32_t)(*p - '0');
        ++n;
    }
    *nbr = (std::int32_t)v;
    return n;
}

int ftoi(const char* floatstr, std::int32_t* nbr) {
    *nbr = 0;
    // Measure the decimal real at the start of the text: digits, an optional
    // fraction, an optional exponent with an optional sign. The text goes on
    // past it (the "R" suffix and the rest of the line), so only this span is
    // handed to the conversion.
    const char* p = floatstr;
    int mant = 0;
    while (isdec(*p)) {
        ++p;
        ++mant;
    }
    if (*p == '.') {
        ++p;
        while (isdec(*p)) {
            ++p;
            ++mant;
        }
    }
    if (mant == 0) return 1;  // no digits: the value stays 0
    if (*p == 'E' || *p == 'e') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (isdec(*q)) {
            while (isdec(*q))
                ++q;
            p = q;
        }
    }
    std::string text(floatstr, (std::size_t)(p - floatstr));
    float f = std::strtof(text.c_str(), nullptr);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    *nbr = (std::int32_t)bits;
    return 1;
}

// Writes the low 16 bits of nbr right-justified into str[0..nb-2] in the
// given radix, padded with spaces, NUL at nb-1. When the digits do not fit,
// only the rightmost nb-1 of them are written.
static void ito_radix(std::int32_t nbr, char* str, int nb, unsigned radix) {
    if (nb <= 0) return;
    str[nb - 1] = 0;
    unsigned u = (std::uint32_t)nbr & 0xFFFFu;
    int pos = nb - 2;
    if (pos < 0) return;
    do {
        unsigned d = u % radix;
        str[pos--] = (char)(d < 10 ? '0' + d : 'A' + d - 10);
        u /= radix;
    } while (u != 0 && pos >= 0);
    while (pos >= 0)
        str[pos--] = ' ';
}

void itou(std::int32_t nbr, char* str, int nb) { ito_radix(nbr, str, nb, 10); }

void itox(std::int32_t nbr, char* str, int nb) { ito_radix(nbr, str, nb, 16); }

int lexorder(int c1, int c2) { return weight(c1) - weight(c2); }

void left(char* str) {
    std::size_t k = 0;
    while (str[k] == ' ')
        ++k;
    if (k) std::memmove(str, str + k, std::strlen(str + k) + 1);
}

int getarg(int n, char* s, int size, int argc, char** argv) {
    if (n < 0 || n >= argc || argv == nullptr || argv[n] == nullptr) {
        s[0] = 0;
        return -1;
    }
    if (size < 0) size = 0;
    int k = 0;
    const char* a = argv[n];
    while (k < size && a[k]) {
        s[k] = a[k];
        ++k;
    }
    s[k] = 0;
    return k;
}

std::int32_t getint(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void putint(std::uint8_t* p, std::int32_t v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

namespace {

// Copies at most size - 1 bytes of src into dst and ends them with a NUL.
void copy_bounded(char* dst, const char* src, std::size_t size) {
    std::size_t n = std::strlen(src);
    if (n >= size) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

void with_extension(char* out, const char* name, const char* ext) {
    char buf[132];
    copy_bounded(buf, name, sizeof buf - 5);
    if (char* dot = std::strchr(buf, '.')) *dot = '\0';
    std::strcat(buf, ext);
    copy_bounded(out, buf, 132);
}
