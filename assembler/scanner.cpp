// The scanner: words and keywords of a statement, names, the tokens of an
// operand expression and numeric constants. Characters are taken as signed
// bytes, so bytes from 0x80 on fall into no character class.
#include "scanner.h"

#include "diagnostics.h"
#include "numbers.h"

std::int32_t stsym[33];
int gotlabel, gotep, gotxr, badsym, gotnam, ct;
std::int32_t number;

namespace {

// The character under p as a signed byte.
inline int ch(const char* p) { return (signed char)*p; }

// The swap operator: the byte 9C hex (the pound sign of code page 437).
constexpr int POUND = (signed char)0x9C;

char* skip_blanks(char* p) {
    while (is_blank(ch(p)))
        ++p;
    return p;
}

}  // namespace

bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hexdigit(int c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_namechar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '$' || c == '.' ||
           c == '?' || c == '@' || c == '_';
}
bool is_wordchar(int c) { return c >= 0x21 && c <= 0x7E && c != ','; }

int atend(int ch) { return ch == 0 || ch == '\n' || ch == ';'; }

char* skip(int n, char* str) {
    char* p = skip_blanks(str);
    for (int i = 1; i < n; ++i) {
        while (is_wordchar(ch(p)))
            ++p;
        p = skip_blanks(p);
    }
    if (*p == ',') ++p;
    return p;
}

static bool ends_word(int c) { return is_blank(c) || atend(c); }

int fldcmp(const char* s, const char* t) {
    while (lexorder(ch(s), ch(t)) == 0) {
        int c = ch(s);
        if (c < 0x21 || c > 0x7E) return 0;
        ++s;
        ++t;
    }
    if (ends_word(ch(s)) && ends_word(ch(t))) return 0;
    return ch(s) - ch(t);
}

int toupper_(int c) { return casesens ? c : ascii_upper(c); }

char* getsym(char* at, int ref) {
    gotlabel = gotxr = gotep = badsym = 0;
    int n = 0;
    char* p = at;
    if (!is_digit(ch(p))) {
        for (;;) {
            int c = toupper_(ch(p));
            if (is_namechar(c)) {
                if (n < 32) stsym[n++] = c;
                ++p;
            } else if (c == 0 || c == '\t' || c == '\n' || c == ' ' || c == ',' || c == ';') {
                p = skip_blanks(p);
                break;
            } else if (c == ':') {
                gotlabel = 1;
                ++p;
                if (*p == ':') {
                    gotep = 1;
                    ++p;
                }
                p = skip_blanks(p);
                break;
            } else if (c == '#' && ref) {
                gotxr = 1;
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
                badsym = 1;
                if (n < 32) stsym[n++] = c;
                ++p;
            }
        }
    }
    stsym[n] = 0;
    gotnam = (n > 0 && !gotlabel) ? 1 : 0;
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
        ep = getsym(ep, 1);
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

int getnum(char* at) {
    // A character constant: one character between two equal quotes.
    if ((at[0] == '\'' || at[0] == '"') && at[1] != 0 && at[2] == at[0]) {
        number = (unsigned char)at[1];
        return 3;
    }
    if (!is_digit(ch(at))) return 0;

    enum { DEC, HEX, OCT, BIN, REAL } base = DEC;
    int suffix = 0;
    int n = 0;
    for (;; ++n) {
        // Number suffixes are letters of either case, whatever casesens says.
        int c = ascii_upper(ch(at + n));
        if (c == 'H') {
            base = HEX;
            suffix = 1;
            break;
        }
        if (c == 'O' || c == 'Q') {
            base = OCT;
            suffix = 1;
            break;
        }
        if (c == 'R') {
            base = REAL;
            suffix = 1;
            break;
        }
        if (c == 'B') {
            int d = ascii_upper(ch(at + n + 1));
            if (is_hexdigit(d) || d == 'H' || d == 'Q' || d == 'O') continue;
            base = BIN;
            suffix = 1;
            break;
        }
        if (is_hexdigit(c) || c == '.') continue;
        break;
    }

    int used;
    switch (base) {
    case HEX: used = xtoi(at, &number); break;
    case OCT: used = otoi(at, &number); break;
    case BIN: used = btoi(at, &number); break;
    case REAL: used = ftoi(at, &number); break;
    default: used = utoi(at, &number); break;
    }
    if (base != REAL && used != n) numerr();
    return n + suffix;
}

void stsym_text(char* out) {
    int i = 0;
    for (; i < 32 && stsym[i] != 0; ++i)
        out[i] = (char)(stsym[i] & 0xFF);
    out[i] = 0;
}

void token_clear() { ct = 0; }

void stsym_clear() { stsym[0] = 0; }

void scanner_reset() {
    for (auto& e : stsym)
        e = 0;
    gotlabel = gotep = gotxr = badsym = gotnam = ct = 0;
    number = 0;
}
