// The macro processor: definitions recorded in pass 1 into the macro buffer,
// and their replay with up to ten parameters and macro-local labels.
//
// The buffer (`mt` .. `mtend`, and 256 bytes of reserve after `mtend`)
// holds one entry per definition, one after another:
//   link  4 bytes, the offset from `mt` of the next entry, low byte first;
//         0 in the last entry
//   name  the macro name, NUL-terminated
//   body  each recorded line with its line feed, NUL-terminated; the last is
//         the ENDM line
// The parameters of the running invocation are written at `mtnext` without
// moving it, so the next invocation overwrites them.
//
// Names are found through a hash index beside the buffer (upper-cased name
// to the offset of the entry's first body line, the first definition of a
// name winning), so a lookup does not grow with the number of definitions.
#include "macros.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "nameindex.h"
#include "numbers.h"
#include "origin.h"
#include "scanner.h"
#include "state.h"

std::uint8_t* mt;
std::uint8_t* mtnext;
std::uint8_t* mtend;
std::uint8_t* mtfirst;
std::uint8_t* mtprev;
std::uint8_t* mtptr;
std::uint8_t* mpptr[10];
int mlnbr[10];
int mlnext;

namespace {

// Reserve after `mtend` for the one line or parameter set written after
// the last check.
constexpr std::size_t MT_RESERVE = 256;

// A byte of a field as a key holds it: upper-cased, and 0 for a byte that
// ends the key (outside 21H to 7EH, or ";").
struct KeyBytes {
    unsigned char b[256];
};
constexpr KeyBytes make_key_bytes() {
    KeyBytes t{};
    for (int c = 0x21; c <= 0x7E; ++c)
        if (c != ';') t.b[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return t;
}
constexpr KeyBytes KEY_BYTES = make_key_bytes();

// The head of the key of the field at `p` (NUL-terminated): its first three
// key bytes, 0 from the end of the key on, hashed to one of 4096 bits. A
// field can be ENDM, MACRO or a macro name only when its head is theirs, and
// few heads are: the test passes over almost every statement at once, with a
// branch that goes the same way nearly every time.
constexpr unsigned HEAD_BITS = 4096;
constexpr unsigned head_of(const char* p) {
    const unsigned a = KEY_BYTES.b[static_cast<unsigned char>(p[0])];
    const unsigned b = a ? KEY_BYTES.b[static_cast<unsigned char>(p[1])] : 0;
    const unsigned c = b ? KEY_BYTES.b[static_cast<unsigned char>(p[2])] : 0;
    return ((a | b << 8 | c << 16) * 0x9E3779B1u) >> 20;
}
struct Heads {
    std::uint64_t bits[HEAD_BITS / 64];
};
constexpr void add_head(Heads& h, const char* p) {
    const unsigned k = head_of(p);
    h.bits[k / 64] |= std::uint64_t{1} << (k % 64);
}

// A cheaper test before that one: the field's first two bytes as they stand
// (the second taken as 0 after a NUL), one of 65536 bits. The bits are set
// for every pair of bytes whose keys start as a name's or keyword's key
// starts, so that every field that is ENDM, MACRO or a name passes it. Most
// instruction words fail it at once, without the head's three lookups.
constexpr unsigned PAIR_BITS = 65536;
struct Pairs {
    std::uint64_t bits[PAIR_BITS / 64];
};
inline unsigned pair_of(const char* p) {
    const unsigned a = static_cast<unsigned char>(p[0]);
    const unsigned b = a ? static_cast<unsigned char>(p[1]) : 0;
    return a | b << 8;
}
constexpr void add_pairs(Pairs& t, const char* key) {
    const unsigned k0 = KEY_BYTES.b[static_cast<unsigned char>(key[0])];
    const unsigned k1 = k0 ? KEY_BYTES.b[static_cast<unsigned char>(key[1])] : 0;
    for (unsigned a = 0; a < 256; ++a) {
        if (KEY_BYTES.b[a] != k0) continue;
        for (unsigned b = 0; b < 256; ++b) {
            if (k0 && KEY_BYTES.b[b] != k1) continue;
            const unsigned k = a | b << 8;
            t.bits[k / 64] |= std::uint64_t{1} << (k % 64);
        }
    }
}

// Both tests' bits, as those of ENDM and MACRO make them.
struct Filters {
    Heads heads;
    Pairs pairs;
};
constexpr void add_filters(Filters& f, const char* key) {
    add_head(f.heads, key);
    add_pairs(f.pairs, key);
}
constexpr Filters keyword_filters() {
    Filters f{};
    add_filters(f, "ENDM");
    add_filters(f, "MACRO");
    return f;
}
constexpr Filters KEYWORD_FILTERS = keyword_filters();

// A definition in the index: where its body starts, and the line of pass 1
// (counted by `passlin`) that held its MACRO line.
struct Definition {
    std::uint32_t body;
    std::int32_t defined_at;
};
struct Index {
    NameIndex names;                    // upper-cased name -> its first definition
    std::vector<Definition> defined;    // the definitions, by their numbers
    std::uint64_t lead[33] = {};        // lead_bit() of the names, by length
    std::uint64_t lead_any = 0;         // lead_bit() of every name
    Filters filters = KEYWORD_FILTERS;  // heads and pairs of ENDM, MACRO, the names
};
Index idx;

// The longest macro name, and so the longest key.
constexpr std::size_t KEY_MAX = 32;

// The length of the field at `s` as an index key, 0 when it can be none.
// The key is the field's characters 0x21 to 0x7E up to a ';', upper-cased;
// the field can match a macro name only when it ends at a blank or at the
// end of the statement (the rule of fldcmp), and is no longer than a name.
std::size_t key_length(const char* s) {
    std::size_t n = 0;
    while (n <= KEY_MAX) {
        unsigned char c = static_cast<unsigned char>(s[n]);
        if (c < 0x21 || c > 0x7E || c == ';') break;
        ++n;
    }
    int end = static_cast<unsigned char>(s[n]);
    if (n > KEY_MAX || !(is_blank(end) || atend(end))) return 0;
    return n;
}

// One bit for every first character (its low 6 bits) that a macro name of
// each length has: a field that no name could be is passed over without a
// lookup.
inline std::uint64_t lead_bit(char first) {
    return std::uint64_t{1} << (static_cast<unsigned char>(first) & 63);
}

// The end of the block: `mtend` plus its reserve.
const std::uint8_t* block_end() { return mtend + MT_RESERVE; }

// The digits of `v` as printf's "%d" writes them, without a NUL; their
// count. (A replay numbers a local label on every line that holds one, and
// printf would cost more than the rest of the line.)
int decimal(int v, char* out) {
    char digits[12];
    int t = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        digits[t++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    int n = 0;
    if (v < 0) out[n++] = '-';
    while (t > 0)
        out[n++] = digits[--t];
    return n;
}

// False when macop() of the field at `p` is MAC_NONE for certain: its head
// is none of ENDM, MACRO or a macro name.
inline bool may_be_macop(const char* p) {
    const unsigned pair = pair_of(p);
    if (!((idx.filters.pairs.bits[pair / 64] >> (pair % 64)) & 1)) return false;
    const unsigned k = head_of(p);
    return (idx.filters.heads.bits[k / 64] >> (k % 64)) & 1;
}

}  // namespace

void macover(const std::uint8_t* ptr) {
    if (ptr > mtend) error("! Macro Buffer Full");
}

int cantake(int i, int need) { return i < 253 - need; }

int mtfind() {
    if (atend(static_cast<unsigned char>(*lp)) || !mt || idx.names.empty()) return 0;
    // Most fields are no macro name, and their first character or their
    // length tells so before a key is made.
    const std::uint64_t lead = lead_bit(static_cast<char>(ascii_upper(static_cast<unsigned char>(*lp))));
    if (!(idx.lead_any & lead)) return 0;
    std::size_t len = key_length(lp);
    if (len == 0 || !(idx.lead[len] & lead)) return 0;
    char key[KEY_MAX];
    for (std::size_t i = 0; i < len; ++i)
        key[i] = static_cast<char>(ascii_upper(static_cast<unsigned char>(lp[i])));
    std::int32_t k = idx.names.find(key, len);
    if (k < 0) return 0;
    const Definition& d = idx.defined[static_cast<std::size_t>(k)];
    // Pass 1 treats a line that comes before the macro's definition as an
    // ordinary statement; pass 2 must do the same, or it would expand it,
    // move every later address and emit code that pass 1 never counted.
    if (pass == 2 && d.defined_at >= passlin) return 0;
    mtptr = mt + d.body;
    return 1;
}

int macop() {
    if (!may_be_macop(lp)) return MAC_NONE;
    // A keyword matches only a field that starts with its first letter.
    int first = ascii_upper(static_cast<unsigned char>(*lp));
    if (first == 'E' && fldcmp(lp, "ENDM") == 0) return MAC_ENDM;
    if (first == 'M' && fldcmp(lp, "MACRO") == 0) return MAC_MACRO;
    if (!expmode && !defmode && mtfind()) return MAC_CALL;
    return MAC_NONE;
}

int classify(const FirstField& f) {
    lp = f.lead.end;
    // A statement that is empty after its first scan, which found no name
    // (a blank or comment line), holds no keyword and no macro name.
    if (!f.lead.name() && atend(static_cast<unsigned char>(*lp))) return MAC_NONE;
    // Most fields fail the quick test: macop() is not called for them.
    int mop = may_be_macop(lp) ? macop() : MAC_NONE;
    if (mop == MAC_NONE && f.lead.name()) {
        // The line begins with a name in its first column: the keyword or
        // macro name may be that field itself.
        lp = f.at;
        mop = may_be_macop(lp) ? macop() : MAC_NONE;
    }
    return mop;
}

int macname(const Sym& scan) {
    if (scan.name() && !scan.bad()) return 1;
    symerr(stsym_name());
    return 0;
}

void newmac(const Sym& scan) {
    if (!macname(scan)) return;
    macover(mtnext);
    std::uint32_t here = static_cast<std::uint32_t>(mtnext - mt);
    if (mtprev) putint(mtprev, static_cast<std::int32_t>(here));
    mtprev = mtnext;
    if (!mtfirst) mtfirst = mtnext;
    putint(mtnext, 0);
    mtnext += 4;
    char name[33];
    stsym_text(name);
    std::size_t len = strnlen(name, 32);
    std::memcpy(mtnext, name, len);
    mtnext[len] = 0;
    mtnext += len + 1;
    std::string key;
    for (std::size_t k = 0; k < len; ++k)
        key += static_cast<char>(ascii_upper(name[k]));
    if (!key.empty() && key.size() <= KEY_MAX) {
        idx.lead[key.size()] |= lead_bit(key[0]);
        idx.lead_any |= lead_bit(key[0]);
        add_filters(idx.filters, key.c_str());
    }
    if (idx.names.add(key.data(), key.size(), static_cast<std::int32_t>(idx.defined.size())))
        idx.defined.push_back(Definition{static_cast<std::uint32_t>(mtnext - mt), passlin});
}

void putmac() {
    macover(mtnext);
    origin_recorded(static_cast<std::uint32_t>(mtnext - mt));
    std::size_t len = strnlen(line, sizeof line - 1);
    std::memcpy(mtnext, line, len);
    mtnext[len] = 0;
    mtnext += len + 1;
}

void putparm() {
    std::uint8_t* w = mtnext;
    const std::uint8_t* end = block_end();
    lp = skip(2, lp);
    for (int k = 0; k < 10; ++k) {
        mlnbr[k] = 0;
        while (is_blank(static_cast<unsigned char>(*lp)))
            ++lp;
        int c = static_cast<unsigned char>(*lp);
        if (atend(c) || c == ',') {
            mpptr[k] = nullptr;
        } else {
            macover(w);
            mpptr[k] = w;
            while (!atend(c = static_cast<unsigned char>(*lp)) && c != ',') {
                if (c == '"' || c == '\'') {
                    // A quoted part: copied without its quotes, a doubled
                    // quote standing for one; a line end ends it too.
                    ++lp;
                    for (int q; !atend(q = static_cast<unsigned char>(*lp));) {
                        if (q == c) {
                            if (static_cast<unsigned char>(lp[1]) != c) {
                                ++lp;
                                break;
                            }
                            ++lp;
                        }
                        if (w < end - 1) *w++ = static_cast<std::uint8_t>(q);
                        ++lp;
                    }
                    continue;
                }
                if (w < end - 1) *w++ = static_cast<std::uint8_t>(c);
                ++lp;
            }
            *w++ = 0;
        }
        if (*lp == ',') ++lp;
    }
    if (!atend(static_cast<unsigned char>(*lp))) parerr();
}

void replace() {
    std::size_t len = strnlen(line, sizeof line - 1);
    // A line without parameters or local labels that is short enough to be
    // copied whole comes out as it is.
    if (cantake(static_cast<int>(len) - 1, 1) && !std::memchr(line, '?', len) && !std::memchr(line, '@', len))
        return;
    char work[264];
    std::memcpy(work, line, len);
    work[len] = 0;

    int i = 0;
    bool full = false;
    // Appends one character; at the limit a line feed ends the line.
    auto put = [&](char c) {
        if (full) return;
        if (cantake(i, 1)) {
            line[i++] = c;
        } else {
            line[i++] = '\n';
            full = true;
        }
    };

    for (std::size_t j = 0; j < len && !full;) {
        char c = work[j];
        if (c == '?' && work[j + 1] >= '0' && work[j + 1] <= '9') {
            int k = work[j + 1] == '0' ? 9 : work[j + 1] - '1';
            j += 2;
            if (mpptr[k])
                for (const std::uint8_t* p = mpptr[k]; *p && !full; ++p)
                    put(static_cast<char>(*p));
            continue;
        }
        if (c == '@') {
            put('@');
            ++j;
            if (full) break;
            if (work[j] >= '0' && work[j] <= '9') {
                int d = work[j] - '0';
                ++j;
                if (mlnbr[d] == 0) mlnbr[d] = ++mlnext;
                char num[16];
                int n = decimal(mlnbr[d], num);
                // Room for the number and one more character; four digits
                // need five places, as a longer number needs one more.
                if (cantake(i, n + 1 > 5 ? n + 1 : 5)) {
                    std::memcpy(line + i, num, static_cast<std::size_t>(n));
                    i += n;
                }
            }
            continue;
        }
        // Any other character, also a '?' without a digit after it.
        put(c);
        ++j;
    }
    line[i] = '\0';
}

void getmac() {
    const std::uint8_t* limit = mtnext;
    if (!mtptr || mtptr >= limit) {
        // Nothing recorded is left to replay: end the replay on an empty line.
        line[0] = '\n';
        line[1] = '\0';
        expmode = 0;
        return;
    }
    origin_replayed(static_cast<std::uint32_t>(mtptr - mt));
    std::size_t most = static_cast<std::size_t>(limit - mtptr);
    if (most > sizeof line - 1) most = sizeof line - 1;
    const void* nul = std::memchr(mtptr, 0, most);
    std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - mtptr) : most;
    std::memcpy(line, mtptr, n);
    line[n] = '\0';
    mtptr += n + 1;
}

bool macros_alloc(std::size_t size) {
    std::free(mt);
    mt = static_cast<std::uint8_t*>(std::calloc(1, size));
    mtnext = mt;
    mtend = mt ? mt + size - MT_RESERVE : nullptr;
    return mt != nullptr;
}

void macros_begin_pass() { mlnext = 0; }

void macros_reset() {
    std::free(mt);
    mt = mtnext = mtend = nullptr;
    mtprev = mtptr = nullptr;
    mtfirst = nullptr;
    for (int k = 0; k < 10; ++k) {
        mpptr[k] = nullptr;
        mlnbr[k] = 0;
    }
    mlnext = 0;
    idx = Index{};
}
