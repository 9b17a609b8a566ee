// The scanner: words and keywords of a statement, names, the tokens of an
// operand expression and numeric constants. Characters are taken as signed
// bytes, so bytes from 0x80 on fall into no character class.
#include "scanner.h"

#include <cstdint>
#include <cstring>

#include "diagnostics.h"
#include "numbers.h"

std::int32_t stsym[33];
NameKey stkey;
bool gotxr;
int ct;
std::int32_t number;

namespace {

// The character under p as a signed byte.
inline int ch(const char* p) { return (signed char)*p; }

// The swap operator: the byte 9C hex (the pound sign of code page 437).
constexpr int POUND = (signed char)0x9C;

// The character classes of every byte value, so that a test is one load.
enum : std::uint8_t {
    CL_BLANK = 1,  // space, HT, LF, VT, FF, CR
    CL_DIGIT = 2,
    CL_HEX = 4,
    CL_NAME = 8,
    CL_WORD = 16,      // 0x21 to 0x7E except ","
    CL_ENDS = 32,      // ends a word for fldcmp: a blank, NUL, LF or ";"
    CL_NAMEEND = 64,   // ends a name in getsym: NUL, HT, LF, space, "," or ";"
    CL_LABELEND = 128  // ends a name or makes it a label: CL_NAMEEND or ":"
};
struct ClassTable {
    std::uint8_t c[256];
};
constexpr ClassTable make_classes() {
    ClassTable t{};
    for (int u = 0; u < 256; ++u) {
        int c = u;
        std::uint8_t k = 0;
        if (c == ' ' || (c >= '\t' && c <= '\r')) k |= CL_BLANK | CL_ENDS;
        if (c >= '0' && c <= '9') k |= CL_DIGIT | CL_HEX;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= CL_HEX;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
            c == '.' || c == '?' || c == '@' || c == '_')
            k |= CL_NAME;
        if (c >= 0x21 && c <= 0x7E && c != ',') k |= CL_WORD;
        if (c == 0 || c == '\n' || c == ';') k |= CL_ENDS;
        if (c == 0 || c == '\t' || c == '\n' || c == ' ' || c == ',' || c == ';')
            k |= CL_NAMEEND | CL_LABELEND;
        if (c == ':') k |= CL_LABELEND;
        t.c[u] = k;
    }
    return t;
}
constexpr ClassTable classes = make_classes();

inline bool has(int c, std::uint8_t k) { return (classes.c[c & 0xFF] & k) != 0; }

// The name characters as getsym stores them, by byte value: the character,
// upper-cased in `folded`; 0 for a byte that is no name character.
struct NameChars {
    char exact[256];
    char folded[256];
};
constexpr NameChars make_name_chars() {
    NameChars t{};
    for (int u = 0; u < 256; ++u) {
        if (!(classes.c[u] & CL_NAME)) continue;
        t.exact[u] = static_cast<char>(u);
        t.folded[u] = static_cast<char>(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u);
    }
    return t;
}
constexpr NameChars name_chars = make_name_chars();

char* skip_blanks(char* p) {
    while (has(*p, CL_BLANK))
        ++p;
    return p;
}

// skip_blanks() for the blanks before a statement's first field, which
// lies in a buffer that ends at `end`: a run of spaces is stepped over eight
// bytes at a time while the eight lie inside it.
char* skip_indent(char* p, const char* end) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint64_t SPACES = 0x2020202020202020ull;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        std::uint64_t other = w ^ SPACES;
        if (other != 0) {
            p += __builtin_ctzll(other) >> 3;  // the first byte that is no space
            break;
        }
        p += 8;
    }
#else
    (void)end;
#endif
    return skip_blanks(p);
}

// The empty name in stsym and stkey.
void clear_name() {
    stsym[0] = 0;
    stkey.len = 0;  // an empty name is the same key, folded or not
}

}  // namespace

bool is_blank(int c) { return has(c, CL_BLANK); }
bool is_digit(int c) { return has(c, CL_DIGIT); }
bool is_hexdigit(int c) { return has(c, CL_HEX); }
bool is_namechar(int c) { return has(c, CL_NAME); }
bool is_wordchar(int c) { return has(c, CL_WORD); }

int atend(int ch) { return ch == 0 || ch == '\n' || ch == ';'; }

char* skip(int n, char* str) {
    char* p = skip_blanks(str);
    for (int i = 1; i < n; ++i) {
        while (has(*p, CL_WORD))
            ++p;
        p = skip_blanks(p);
    }
    if (*p == ',') ++p;
    return p;
}

// Equal under lexorder: the same byte, or the same letter in either case.
int fldcmp(const char* s, const char* t) {
    for (;; ++s, ++t) {
        int a = ch(s), b = ch(t);
        if (a != b && ascii_upper(a) != ascii_upper(b)) {
            if (has(a, CL_ENDS) && has(b, CL_ENDS)) return 0;
            return a - b;
        }
        if (a < 0x21 || a > 0x7E) return 0;
    }
}

int toupper_(int c) { return casesens ? c : ascii_upper(c); }

Sym getsym(char* at, int ref) {
    if (has(*at, CL_DIGIT)) {
        // No name starts with a digit (a number follows).
        clear_name();
        return Sym{at, 0};
    }
    unsigned marks = 0;
    int n = 0;
    char* p = at;
    const bool upper = !casesens;
    const char* const stored = upper ? name_chars.folded : name_chars.exact;
    for (;;) {
        // The name characters, one table load each.
        while (const char k = stored[static_cast<unsigned char>(*p)]) {
            if (n < 32) {
                stsym[n] = k;
                stkey.text[n++] = k;
            }
            ++p;
        }
        int c = ch(p);
        if (has(c, CL_NAMEEND)) {
            p = skip_blanks(p);
            break;
        } else if (c == ':') {
            marks |= Sym::LABEL;
            ++p;
            if (*p == ':') {
                marks |= Sym::ENTRY;
                ++p;
            }
            p = skip_blanks(p);
            break;
        } else if (c == '#' && ref) {
            marks |= Sym::XREF;
            ++p;
            if (*p == '#') ++p;
            p = skip_blanks(p);
            break;
        } else if (ref) {
            // The name ends before the character; a CR, VT or FF is a
            // blank and is stepped over, anything else stays.
            p = skip_blanks(p);
            break;
        } else {
            // Only letters change case, and they are name characters.
            marks |= Sym::BAD;
            if (n < 32) {
                stsym[n] = c;
                stkey.text[n++] = (char)c;
            }
            ++p;
        }
    }
    stsym[n] = 0;
    stkey.len = (std::uint32_t)n;
    stkey.folded = upper;
    if (n > 0 && !(marks & Sym::LABEL)) marks |= Sym::NAME;
    return Sym{p, marks};
}

FirstField first_field() {
    char* const text = line;
    FirstField f{};
    if (*text == ' ' || *text == '\t') {
        // No name: the blanks before the first field, stepped over the quick
        // way (getsym would step over them one by one), then a comma.
        clear_name();
        f.lead.end = skip_indent(text, line + sizeof line);
        f.at = *f.lead.end == ',' ? f.lead.end + 1 : f.lead.end;
        return f;
    }
    if (has(*text, CL_NAMEEND)) {
        // No name either (an empty line, a comment, a comma): getsym would
        // find an empty one and step over the blanks.
        clear_name();
        f.lead = Sym{skip_blanks(text), 0};
    } else {
        f.lead = getsym(text, 0);
    }
    if (has(*text, CL_BLANK) || *text == ',') {
        f.at = skip(1, text);
    } else {
        f.at = text;
        f.sym = f.lead;
        f.scanned = true;
    }
    if (!f.scanned && atend(*f.at)) {
        // An empty statement (a blank or comment line): the field's scan as
        // a name, which finds an empty one, is made here, so that no handler
        // scans it again.
        clear_name();
        f.sym = Sym{skip_blanks(f.at), 0};
        f.scanned = true;
    }
    return f;
}

bool no_label_at(const char* at) {
    // getsym reads no name at a digit; otherwise every character up to the
    // end of the name, also one that is no name character, is part of it.
    if (has(*at, CL_DIGIT)) return true;
    const char* p = at;
    while (!has(*p, CL_LABELEND))
        ++p;
    return *p != ':';
}

const char* plain_name_end(const char* at) {
    // token() reads "$" as the location counter and a digit as a number.
    if (has(*at, CL_DIGIT) || *at == '$' || !name_chars.exact[static_cast<unsigned char>(*at)])
        return nullptr;
    const char* p = at + 1;
    while (name_chars.exact[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

int found(int want, int have) {
    ct = have;
    if (have != want) return 0;
    if (have != T_END) ct = 0;  // the end stays pending for every level
    return 1;
}

int token(int want) {
    if (ct != 0) return found(want, ct);
    ep = skip_blanks(ep);
    int c = ch(ep++);
    int code = 0;
    switch (c) {
    case '!':
        if (*ep == '=') {
            ++ep;
            code = T_NE;
        } else
            code = T_LNOT;
        break;
    case '<':
        if (*ep == '=') {
            ++ep;
            code = T_LE;
        } else if (*ep == '<') {
            ++ep;
            code = T_SHL;
        } else
            code = T_LT;
        break;
    case '>':
        if (*ep == '=') {
            ++ep;
            code = T_GE;
        } else if (*ep == '>') {
            ++ep;
            code = T_SHR;
        } else
            code = T_GT;
        break;
    case '=':
        if (*ep == '=') {
            ++ep;
            code = T_EQ;
        }
        break;
    case '|': code = T_OR; break;
    case '^': code = T_XOR; break;
    case '&': code = T_AND; break;
    case '+': code = T_ADD; break;
    case '-': code = T_SUB; break;
    case '*': code = T_MUL; break;
    case '/': code = T_DIV; break;
    case '%': code = T_MOD; break;
    case '~': code = T_NOT; break;
    case '(': code = T_LPAR; break;
    case ')': code = T_RPAR; break;
    case '$': code = T_LOC; break;
    case ',': code = T_END; break;
    case POUND: code = T_SWAP; break;
    default: break;
    }
    if (code == 0) {
        // A name, a number, the end of the statement, or no token at all.
        --ep;
        if (has(*ep, CL_DIGIT)) {
            // A number: the name scan there would find none, and clear it.
            clear_name();
            gotxr = false;
            code = T_NUM;
            ep += getnum(ep);
            return found(want, code);
        }
        const Sym name = getsym(ep, 1);
        ep = name.end;
        gotxr = name.xref();
        if (stsym[0] != 0) {
            code = T_NAME;
        } else {
            int n = getnum(ep);
            if (n > 0) {
                ep += n;
                code = T_NUM;
            } else if (atend(ch(ep))) {
                code = T_END;
            } else {
                return 0;
            }
        }
    }
    return found(want, code);
}

namespace {

enum class Radix { DEC, HEX, OCT, BIN, REAL };

// The text of the numeric constant at `at` (a digit there): its digits up
// to the suffix or the first character that ends them, the suffix (0 or 1
// character) and the radix it gives. Reads the text only.
struct NumberText {
    int digits;
    int suffix;
    Radix base;
};

// The kinds of byte in the text of a numeric constant.
enum : std::uint8_t {
    NC_OTHER = 0,  // ends the digits
    NC_HEX,        // a hexadecimal digit but B
    NC_B,          // B or b: a digit, or the binary suffix
    NC_DOT,        // "."
    NC_H,          // the hexadecimal suffix
    NC_OQ,         // the octal suffixes O and Q
    NC_R,          // the suffix of a real number
};
struct NumberChars {
    std::uint8_t k[256];
};
constexpr NumberChars make_number_chars() {
    NumberChars t{};
    for (int c = 0; c < 256; ++c) {
        // Number suffixes are letters of either case, whatever casesens says.
        int u = ascii_upper(c);
        if (u == 'B')
            t.k[c] = NC_B;
        else if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))
            t.k[c] = NC_HEX;
        else if (u == '.')
            t.k[c] = NC_DOT;
        else if (u == 'H')
            t.k[c] = NC_H;
        else if (u == 'O' || u == 'Q')
            t.k[c] = NC_OQ;
        else if (u == 'R')
            t.k[c] = NC_R;
    }
    return t;
}
constexpr NumberChars number_chars = make_number_chars();

inline std::uint8_t number_char(const char* p) { return number_chars.k[static_cast<unsigned char>(*p)]; }

NumberText number_text(const char* at) {
    for (int n = 0;; ++n) {
        switch (number_char(at + n)) {
        case NC_HEX:
        case NC_DOT: continue;
        case NC_H: return {n, 1, Radix::HEX};
        case NC_OQ: return {n, 1, Radix::OCT};
        case NC_R: return {n, 1, Radix::REAL};
        case NC_B: {
            // A B that a digit or another suffix follows is a digit.
            std::uint8_t next = number_char(at + n + 1);
            if (next == NC_HEX || next == NC_B || next == NC_H || next == NC_OQ) continue;
            return {n, 1, Radix::BIN};
        }
        default: return {n, 0, Radix::DEC};
        }
    }
}

// The values of the hexadecimal digits in either case; 0xFF for any other
// byte.
struct HexValues {
    std::uint8_t v[256];
};
constexpr HexValues make_hex_values() {
    HexValues t{};
    for (int c = 0; c < 256; ++c)
        t.v[c] = c >= '0' && c <= '9'   ? static_cast<std::uint8_t>(c - '0')
                 : c >= 'A' && c <= 'F' ? static_cast<std::uint8_t>(c - 'A' + 10)
                 : c >= 'a' && c <= 'f' ? static_cast<std::uint8_t>(c - 'a' + 10)
                                        : 0xFF;
    return t;
}
constexpr HexValues hex_values = make_hex_values();

// A B that no digit or other suffix follows is the binary suffix.
inline bool is_binary_suffix(const char* b) {
    const std::uint8_t next = number_char(b + 1);
    return next != NC_HEX && next != NC_B && next != NC_H && next != NC_OQ;
}

// The decimal digits at `at` up to the octal suffix at `p`, read as otoi()
// reads them (16 bits, sign-extended): their length with the suffix, or 0
// when a digit is no octal one or the value overflows (the converter then
// finds the error).
int octal_constant(const char* at, const char* p, std::uint32_t* value) {
    std::uint16_t v = 0;
    for (const char* q = at; q < p; ++q) {
        const unsigned d = static_cast<unsigned char>(*q) - unsigned{'0'};
        if (d > 7) return 0;
        const std::uint16_t nv = static_cast<std::uint16_t>(v * 8u + d);
        if ((v & 0x8000u) && !(nv & 0x8000u)) return 0;
        v = nv;
    }
    *value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
    return static_cast<int>(p - at) + 1;
}

// The decimal digits at `at` up to the binary suffix at `p`, read as btoi()
// reads them: their length with the suffix, or 0 when a digit is neither 0
// nor 1 (the converter then finds the error).
int binary_constant(const char* at, const char* p, std::uint32_t* value) {
    std::uint32_t v = 0;
    for (const char* q = at; q < p; ++q) {
        const unsigned d = static_cast<unsigned char>(*q) - unsigned{'0'};
        if (d > 1) return 0;
        v = v * 2u + d;
    }
    *value = v;
    return static_cast<int>(p - at) + 1;
}

// quick_constant() for the text at `at` whose first byte after its
// decimal digits, at `p`, is of the kind `kind` (not NC_OTHER): the octal
// or binary suffix, or hexadecimal digits up to an H. Kept out of
// quick_constant(), whose decimal case is then small enough to be inline.
[[gnu::noinline]] int hex_constant(const char* at, const char* p, std::uint8_t kind, std::uint32_t* value) {
    if (kind == NC_OQ) return octal_constant(at, p, value);
    if (kind == NC_B && is_binary_suffix(p)) return binary_constant(at, p, value);
    // The value of the digits after the leading zeros, in one walk over
    // them; more than eight are left to the converter. A B among them that
    // is the binary suffix (no digit, H, O or Q after it) ends the digits
    // without the H that a hexadecimal constant needs.
    const char* q = at;
    while (*q == '0')
        ++q;
    std::uint32_t v = 0;
    std::uint8_t d;
    for (p = q; (d = hex_values.v[static_cast<unsigned char>(*p)]) < 16; ++p)
        v = v * 16u + d;
    if (number_char(p) != NC_H || p - q > 8) return 0;
    *value = v;
    return static_cast<int>(p - at) + 1;
}

// The common constants read in one go, as number_text() and the converters
// read them: at most nine decimal digits without a suffix (no overflow),
// hexadecimal digits with the suffix H, of which at most eight follow the
// leading zeros, or octal or binary digits with their suffix. Their length,
// and the value in `*value`; 0 for any other text (a real number, a ".",
// more digits, a digit of the wrong radix, an overflow), which is read the
// general way.
inline int quick_constant(const char* at, std::uint32_t* value) {
    std::uint32_t v = 0;
    const char* p = at;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
        v = v * 10u + d;
    if (p == at) return 0;  // no constant starts without a digit
    const std::uint8_t kind = number_char(p);
    if (kind != NC_OTHER) return hex_constant(at, p, kind, value);
    if (p - at > 9) return 0;
    *value = v;
    return static_cast<int>(p - at);
}

// A number token: its length (0: no number starts there), and for a
// constant of digits its text.
struct NumberToken {
    int length;
    bool quoted;  // a character constant: one character between two equal quotes
    NumberText text;
};

NumberToken number_token(const char* at) {
    if ((at[0] == '\'' || at[0] == '"') && at[1] != 0 && at[2] == at[0]) return {3, true, {}};
    if (!has(*at, CL_DIGIT)) return {0, false, {}};
    const NumberText t = number_text(at);
    return {t.digits + t.suffix, false, t};
}

// The value of the number token `t` at `at` into `number`, with numerr when
// the digits are not all of its radix or the value overflows.
void number_value(const char* at, const NumberToken& t) {
    if (t.quoted) {
        number = static_cast<unsigned char>(at[1]);
        return;
    }
    int used;
    switch (t.text.base) {
    case Radix::HEX: used = xtoi(at, &number); break;
    case Radix::OCT: used = otoi(at, &number); break;
    case Radix::BIN: used = btoi(at, &number); break;
    case Radix::REAL: used = ftoi(at, &number); break;
    default: used = utoi(at, &number); break;
    }
    if (t.text.base != Radix::REAL && used != t.text.digits) numerr();
}

// `p` on the end of an operand: behind a comma, or on the end of the
// statement after blanks; nullptr when something else follows.
char* operand_end(char* p) {
    p = skip_blanks(p);
    if (*p == ',') return p + 1;
    return atend(*p) ? p : nullptr;
}

}  // namespace

int common_constant(const char* at, std::uint32_t* value) { return quick_constant(at, value); }

bool constant_operand(char* at, char** end, std::uint32_t* value) {
    const int len = quick_constant(at, value);
    if (len == 0) return false;
    *end = operand_end(at + len);
    return *end != nullptr;
}

void number_read(char* end, std::int32_t value) {
    // What the evaluator leaves: the scan behind the operand's end, that end
    // pending, the number's value, and the empty name and no "#" of its scan.
    ep = end;
    ct = T_END;
    number = value;
    clear_name();
    gotxr = false;
}

bool plain_number(std::int32_t* value) {
    char* const at = skip_blanks(ep);
    // Most other operands start with a name.
    if (!has(*at, CL_DIGIT) && *at != '\'' && *at != '"') return false;
    char* end;
    std::uint32_t v;
    if (const int len = quick_constant(at, &v)) {
        if ((end = operand_end(at + len)) == nullptr) return false;
    } else {
        // Any other constant (another radix, a character constant, an
        // error), read as getnum reads it, with its error, once the text
        // after it is known to end the operand.
        const NumberToken t = number_token(at);
        if (t.length == 0 || (end = operand_end(at + t.length)) == nullptr) return false;
        number_value(at, t);
        v = static_cast<std::uint32_t>(number);
    }
    number_read(end, static_cast<std::int32_t>(v));
    *value = number;
    return true;
}

int getnum(char* at) {
    std::uint32_t v;
    if (const int len = quick_constant(at, &v)) {
        number = static_cast<std::int32_t>(v);
        return len;
    }
    const NumberToken t = number_token(at);
    if (t.length > 0) number_value(at, t);
    return t.length;
}

void stsym_text(char* out) {
    int i = 0;
    for (; i < 32 && stsym[i] != 0; ++i)
        out[i] = (char)(stsym[i] & 0xFF);
    out[i] = 0;
}

std::string stsym_name() {
    char out[33];
    stsym_text(out);
    return out;
}

void token_clear() { ct = 0; }

void stsym_clear() { clear_name(); }

void scanner_reset() {
    for (auto& e : stsym)
        e = 0;
    stkey = NameKey{};
    stkey.folded = !casesens;
    gotxr = false;
    ct = 0;
    number = 0;
}
