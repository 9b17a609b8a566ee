// Statements: labels, SET and EQU, the directive dispatcher, the data
// directives, DS and END.
#include "statements.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "diagnostics.h"
#include "encode.h"
#include "expr.h"
#include "includes.h"
#include "listing.h"
#include "numbers.h"
#include "scanner.h"
#include "state.h"
#include "symbols.h"

namespace {

// The end of the word at `p`: its characters up to the first one outside
// 21H to 7EH, as the mnemonic lookup takes it; and the word itself.
const char* word_end(const char* p) {
    while (*p >= 0x21 && *p <= 0x7E)
        ++p;
    return p;
}

std::string word_at(const char* p) { return std::string(p, word_end(p)); }

// The first field's scan of the statement that doasm dispatches. Every
// directive handler has the one shape of a table row (no argument, its
// operands at `lp`); SET and EQU also read the name before their keyword,
// whose marks doasm leaves here and whose text is in `stsym`.
Sym statement;
// The start address of the END statement.
std::uint16_t endv;

// The record of each label line of pass 1, in order, so that pass 2, which
// meets the same label lines in the same order, takes the record without a
// lookup (stfind_at checks that it is the label's); the next one to take;
// the pass that `label_next` counts in.
std::vector<std::int32_t> label_at;
std::size_t label_next = 0;
int label_pass = 0;

// aifind's result for a word that is no directive keyword.
constexpr int DIR_NONE = -2;

// Flags that make a name defined: in pass 1 (label, EQU, SET, external) and
// in pass 2 (met in pass 2, EQU, SET, external).
constexpr int DEFINED_PASS1 = SYM_LABEL | SYM_EQU | SYM_SET | SYM_EXTERNAL;
constexpr int DEFINED_PASS2 = SYM_PASS2 | SYM_EQU | SYM_SET | SYM_EXTERNAL;

bool stsym_empty() { return stsym[0] == 0; }

// The bytes that end a run of a string's plain characters: the end of the
// statement, a backslash; the delimiter is tested apart.
struct StringStops {
    bool stop[256];
};
constexpr StringStops make_string_stops() {
    StringStops t{};
    t.stop[0] = t.stop[static_cast<unsigned char>('\n')] = t.stop[static_cast<unsigned char>(';')] = true;
    t.stop[static_cast<unsigned char>('\\')] = true;
    return t;
}
constexpr StringStops STRING_STOPS = make_string_stops();

// The first byte from `p` that ends a run of a string's plain characters:
// the delimiter `delim` or a byte of STRING_STOPS. Sixteen bytes at a time
// where they lie in `line`, so that the end of a run of any length costs no
// branch per character.
char* run_end(char* p, char delim) {
#ifdef __SSE2__
    while (p >= line && p + 16 <= line + sizeof line) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto eq = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const __m128i ends = _mm_or_si128(_mm_or_si128(eq('\0'), eq('\n')), eq(';'));
        const unsigned found =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ends, eq('\\')), eq(delim))));
        if (found) return p + __builtin_ctz(found);
        p += 16;
    }
#endif
    while (*p != delim && !STRING_STOPS.stop[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// The characters of the string at `p` (on its opening delimiter), handed
// to `take(first, n)` in runs of the statement text as they are read: a
// run of plain characters, or the one character of a doubled delimiter or
// an escape, which is rewritten in the statement text itself first. Returns
// the end of the string: behind its closing delimiter, or the end of the
// statement.
template <class Take>
char* string_chars(char* p, Take&& take) {
    const char delim = *p++;
    for (;;) {
        char* const run = p;
        p = run_end(p, delim);
        if (p > run) take(run, static_cast<int>(p - run));
        const char c = *p;
        if (atend(c)) return p;  // no closing delimiter: the statement ends it
        if (c == delim) {
            if (p[1] != delim) return p + 1;
            ++p;  // a doubled delimiter stands for one
        } else {  // a backslash
            char next = p[1];
            if (next == '\0' || next == '\n') return p + 1;  // a trailing backslash ends the string
            ++p;
            switch (next) {
            case 'n': *p = '\n'; break;
            case 'r': *p = '\r'; break;
            case 't':
            case '\\': *p = '\t'; break;
            default:
                // The pair goes; the character after it is taken as it
                // is, the line feed that ends the line too. Only the end
                // of the text ends the string here.
                ++p;
                if (*p == '\0') return p;
                break;
            }
        }
        take(p, 1);
        ++p;
    }
}

// A string item at `lp` (on its opening delimiter), in pass 2: one data item
// per character. Where emit_items may take them together a run goes out at
// once; otherwise (a listing shows them one by one, and the escapes rewrite
// the text it shows) each character is emitted before the next is read.
void string_item(int size, ByteOrder order) {
    if (items_gathered(size)) {
        lp = string_chars(lp, [size, order](const char* run, int n) {
            emit_items(reinterpret_cast<const signed char*>(run), n, size, order);
        });
        return;
    }
    lp = string_chars(lp, [size, order](const char* run, int n) {
        for (int i = 0; i < n; ++i)
            emit_item(static_cast<signed char>(run[i]), VALUE_ABSOLUTE, size, order);
    });
}

// The bytes at which skip_item stops: the end of the statement, a comma,
// and a quote, which may open a character constant.
struct ItemStops {
    bool stop[256];
};
constexpr ItemStops make_item_stops() {
    ItemStops t{};
    for (char c : {'\0', '\n', ';', ',', '\'', '"'})
        t.stop[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr ItemStops ITEM_STOPS = make_item_stops();

// `p` stepped over an item's text up to the next comma or the end of the
// statement, and over that comma. A character constant ('c' or "c") is one
// operand to the evaluator, so a comma or semicolon inside it ends nothing
// here either: pass 1 then sees the same items as pass 2.
char* skip_item(char* p) {
    for (;;) {
        // Two bytes a step: the second is there when the first is no stop
        // (which the end of the text is).
        while (!ITEM_STOPS.stop[static_cast<unsigned char>(p[0])]) {
            if (ITEM_STOPS.stop[static_cast<unsigned char>(p[1])]) {
                ++p;
                break;
            }
            p += 2;
        }
        const char c = *p;
        if (c != '\'' && c != '"') break;
        p += p[1] != '\0' && p[2] == c ? 3 : 1;
    }
    return *p == ',' ? p + 1 : p;
}

// An expression item at `lp`, in pass 2.
void expression_item(int size, ByteOrder order) {
    char* start = lp;
    ep = lp;
    std::int32_t field;
    // The common item, one constant, read as expr() reads it; it ends at its
    // comma or at the end of the statement. The item starts with no blank
    // nor quote (dodat took those), so a constant starts with a digit, and
    // an item that does not (a name, a parenthesis) is not offered.
    if (is_digit(*lp) && plain_number(&field)) {
        lp = ep;
        emit_item(field, VALUE_ABSOLUTE, size, order);
        return;
    }
    std::int16_t type;
    expr_levels(&field, &type);
    lp = ep;
    // An item that the evaluator could not read to its comma or to the end of
    // the statement is stepped over as pass 1 steps over it, so that both
    // passes see the same items and reserve the same bytes.
    if (lp == start || (!atend(*lp) && lp[-1] != ',')) lp = skip_item(lp);
    emit_item(field, type, size, order);
}

// True when the nearest byte before `p` that is no blank, back to `first`,
// is an item's: `p` lies inside an item (or on its first byte) rather than
// after a comma or at the start of the field.
bool inside_item(const char* first, const char* p) {
    const char* q = p - 1;
    while (q >= first && is_blank(*q))
        --q;
    return q >= first && *q != ',';
}

// The items of the operand field at `first` counted as count_items() counts
// them, sixteen bytes at a time, while no quote comes (a string, a character
// constant) and the bytes lie in `line`: an item starts at a byte that is no
// blank, comma or end of the statement and whose nearest byte before it that
// is no blank is a comma (or the start of the field). The items that start
// before where it stops are added to `*items`; returns where it stopped: on
// the end of the statement, or at the start of sixteen bytes it did not
// take, with `*inside` when that is inside an item. Without SSE2 it takes
// nothing.
char* count_blocks(char* first, std::int64_t* items, bool* inside) {
    char* p = first;
#ifdef __SSE2__
    // Whether the byte before the block ends a separator (a comma, or up to
    // two blanks after one; the start of the field is one) or follows an
    // item's byte (it, or up to two blanks after it): bit 0 each.
    unsigned after_sep = 1, after_item = 0;
    std::int64_t n = 0;
    while (p >= line && p + 16 <= line + sizeof line) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto eq = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
        const unsigned stop = bits(_mm_or_si128(_mm_or_si128(eq('\0'), eq('\n')), eq(';')));
        const unsigned taken = stop ? (stop & (0u - stop)) - 1 : 0xFFFFu;  // the bytes before the end
        if (bits(_mm_or_si128(eq('\''), eq('"'))) & taken) break;
        // The blanks: space, and HT to CR (9 to 13, whose distance from 9 is at most 4).
        const __m128i from9 = _mm_sub_epi8(v, _mm_set1_epi8(9));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from9, _mm_set1_epi8(4)), from9);
        const unsigned blank = bits(_mm_or_si128(eq(' '), control)) & taken;
        const unsigned comma = bits(eq(',')) & taken;
        const unsigned item = ~(comma | blank) & taken;
        const unsigned sep_blank = blank & ((comma << 1) | after_sep);
        const unsigned sep = comma | sep_blank | (blank & (sep_blank << 1));
        const unsigned item_blank = blank & ((item << 1) | after_item);
        const unsigned tail = item | item_blank | (blank & (item_blank << 1));
        // An item's byte after a separator starts an item, after an item's
        // byte it does not; after a longer run of blanks the text tells.
        const unsigned after_sep_bytes = (sep << 1) | after_sep;
        for (unsigned starts = item & after_sep_bytes; starts; starts &= starts - 1)
            ++n;
        for (unsigned open = item & ~after_sep_bytes & ~((tail << 1) | after_item); open; open &= open - 1)
            if (!inside_item(first, p + __builtin_ctz(open))) ++n;
        if (stop) {
            *items += n;
            *inside = false;
            return p + __builtin_ctz(stop);
        }
        after_sep = (sep >> 15) & 1;
        after_item = (tail >> 15) & 1;
        p += 16;
    }
    *items += n;
#else
    (void)items;
#endif
    *inside = inside_item(first, p);
    return p;
}

// The number of data items of the operand field at `lp`, as pass 1 counts
// them: each character of a string (whose escapes are rewritten as in pass
// 2), each other item stepped over without being evaluated. `lp` ends on
// the end of the statement.
std::int64_t count_items() {
    std::int64_t items = 0;
    char* p = lp;
    if (*p != '"' && *p != '\'') {
        bool inside;
        p = count_blocks(p, &items, &inside);
        // The rest of an item counted already; a quote in it is a character
        // constant, as skip_item reads it from the item's start.
        if (inside) p = skip_item(p);
    }
    while (!atend(*p)) {
        char c = *p;
        if (is_blank(c) || c == ',') {
            ++p;
        } else if (c == '"' || c == '\'') {
            p = string_chars(p, [&items](const char*, int n) { items += n; });
        } else {
            p = skip_item(p);
            ++items;
        }
    }
    lp = p;
    return items;
}

// A directive: its keyword; the code that aifind gives it (the original's
// numbers); its handler, which reads the operands at `lp`; and, for a data
// directive, the size of one item in bytes and the order of its bytes.
struct DirectiveRow {
    const char* keyword;
    int code;
    void (*handler)(const DirectiveRow& row);
    int size = 0;
    ByteOrder order = ByteOrder::LOW_FIRST;
};

void data_row(const DirectiveRow& row) { dodat(row.size, row.order); }

// The directives in the order in which aifind tries their keywords.
constexpr DirectiveRow DIRECTIVES[] = {
    {"DL", 14, data_row, 4, ByteOrder::LOW_FIRST},
    {"DW", 1, data_row, 2, ByteOrder::LOW_FIRST},
    {"DB", 2, data_row, 1, ByteOrder::LOW_FIRST},
    {"DS", 3, [](const DirectiveRow&) { dods(); }},
    {"DF", 19, data_row, 4, ByteOrder::LOW_FIRST},  // the same items as DL
    {"SET", 5, [](const DirectiveRow&) { doval(SYM_SET); }},
    {"EQU", 6, [](const DirectiveRow&) { doval(SYM_EQU); }},
    {"END", 8, [](const DirectiveRow&) { doend(); }},
    {"INCLUDE", 13, [](const DirectiveRow&) { doinc(); }},
    {"BINCLUDE", 15, [](const DirectiveRow&) { dobininc(); }},
    {"$DATE_TIME", 16, [](const DirectiveRow&) { dodatetime(); }},
    {"$LINE", 17, [](const DirectiveRow&) { dopatchline(); }},
    {"$MODULE", 18, [](const DirectiveRow&) { dopatchname(); }},
};

constexpr std::size_t DIRECTIVE_COUNT = sizeof DIRECTIVES / sizeof DIRECTIVES[0];
static_assert(DIRECTIVE_COUNT < 256, "a row number is one byte");

// A keyword as a key: its bytes upper-cased in two words, zero-filled, with
// its length in the last byte, so that two keys are equal exactly when the
// words are equal without regard to case.
struct KeywordKey {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
};
constexpr int KEYWORD_MAX = 15;  // characters a key holds

constexpr KeywordKey key_of(const unsigned char* b, int len) {
    KeywordKey k;
    for (int i = 0; i < len && i < 8; ++i)
        k.lo |= std::uint64_t(b[i]) << (8 * i);
    for (int i = 8; i < len; ++i)
        k.hi |= std::uint64_t(b[i]) << (8 * (i - 8));
    k.hi |= std::uint64_t(len) << 56;
    return k;
}

constexpr int keyword_length(const char* k) {
    int n = 0;
    while (k[n])
        ++n;
    return n;
}

constexpr KeywordKey key_of_keyword(const char* keyword) {
    unsigned char b[KEYWORD_MAX] = {};
    int len = keyword_length(keyword);
    for (int i = 0; i < len; ++i)
        b[i] = static_cast<unsigned char>(keyword[i] >= 'a' && keyword[i] <= 'z' ? keyword[i] - 'a' + 'A'
                                                                                 : keyword[i]);
    return key_of(b, len);
}

// The keywords' hash table, made at compile time: open addressing over more
// than twice as many slots as there are rows; a slot holds a row number, or
// -1 when it is empty. Keywords are distinct, so a word matches at most one
// row, and finding it by its key gives the row that trying the rows in their
// order would give.
constexpr int KEYWORD_SLOT_BITS = 5;
constexpr int KEYWORD_SLOTS = 1 << KEYWORD_SLOT_BITS;
static_assert(KEYWORD_SLOTS >= 2 * DIRECTIVE_COUNT, "the keyword slots are never more than half full");

constexpr unsigned keyword_slot(const KeywordKey& k) {
    std::uint64_t h = (k.lo * 0x9E3779B97F4A7C15ull) ^ (k.hi * 0xC2B2AE3D27D4EB4Full);
    return static_cast<unsigned>(h >> (64 - KEYWORD_SLOT_BITS));
}

struct KeywordIndex {
    KeywordKey key[KEYWORD_SLOTS];
    std::int8_t row[KEYWORD_SLOTS];
    bool starts[256];  // a keyword starts with this byte (upper case)
};
constexpr KeywordIndex make_keyword_index() {
    KeywordIndex t{};
    for (int h = 0; h < KEYWORD_SLOTS; ++h)
        t.row[h] = -1;
    for (std::size_t i = 0; i < DIRECTIVE_COUNT; ++i) {
        KeywordKey k = key_of_keyword(DIRECTIVES[i].keyword);
        unsigned h = keyword_slot(k);
        while (t.row[h] >= 0)
            h = (h + 1) & (KEYWORD_SLOTS - 1);
        t.key[h] = k;
        t.row[h] = static_cast<std::int8_t>(i);
        t.starts[static_cast<unsigned char>(DIRECTIVES[i].keyword[0])] = true;
    }
    return t;
}
constexpr KeywordIndex KEYWORDS = make_keyword_index();

constexpr bool keywords_are_plain() {
    for (const DirectiveRow& row : DIRECTIVES) {
        if (row.keyword[0] >= 'a' && row.keyword[0] <= 'z') return false;
        int len = keyword_length(row.keyword);
        if (len == 0 || len > KEYWORD_MAX) return false;
        for (int i = 0; i < len; ++i)
            if (row.keyword[i] < 0x21 || row.keyword[i] > 0x7E || row.keyword[i] == ';') return false;
    }
    return true;
}
static_assert(
    keywords_are_plain(),
    "keywords are upper case in their first character and of 1 to 15 characters 21H to 7EH but \";\"");

// A character of a keyword in the statement: 21H to 7EH, but ";", which ends
// a keyword as a blank does.
constexpr bool keyword_char(char c) { return c >= 0x21 && c <= 0x7E && c != ';'; }

// A character of a word as a byte of its key: upper-cased.
inline std::uint64_t key_byte(char c) {
    return static_cast<unsigned char>(ascii_upper(static_cast<unsigned char>(c)));
}

// Each byte as key_byte() makes it when it is a keyword_char(), 0 otherwise
// (no keyword starts with 0): one load tells both.
struct KeyBytes {
    unsigned char of[256];
};
constexpr KeyBytes make_key_bytes() {
    KeyBytes t{};
    for (int c = 0; c < 256; ++c)
        if (keyword_char(static_cast<char>(c))) t.of[c] = static_cast<unsigned char>(ascii_upper(c));
    return t;
}
constexpr KeyBytes KEY_BYTES = make_key_bytes();

// The keywords of two characters (the data directives, DS), which most
// directive statements use, in a table of their own indexed by a hash of the
// two bytes: at most one keyword a slot, so a lookup is one probe.
constexpr int SHORT_SLOT_BITS = 6;
constexpr unsigned short_slot(unsigned key) { return (key * 0x9E3779B1u) >> (32 - SHORT_SLOT_BITS); }

struct ShortKeywords {
    std::uint16_t key[1 << SHORT_SLOT_BITS];
    std::int8_t row[1 << SHORT_SLOT_BITS];
    bool distinct;  // no two keywords share a slot
};
constexpr ShortKeywords make_short_keywords() {
    ShortKeywords t{};
    t.distinct = true;
    for (int h = 0; h < (1 << SHORT_SLOT_BITS); ++h)
        t.row[h] = -1;
    for (std::size_t i = 0; i < DIRECTIVE_COUNT; ++i) {
        const char* k = DIRECTIVES[i].keyword;
        if (keyword_length(k) != 2) continue;
        const unsigned key = static_cast<unsigned char>(k[0]) | static_cast<unsigned char>(k[1]) << 8;
        const unsigned h = short_slot(key);
        if (t.row[h] >= 0) t.distinct = false;
        t.key[h] = static_cast<std::uint16_t>(key);
        t.row[h] = static_cast<std::int8_t>(i);
    }
    return t;
}
constexpr ShortKeywords SHORT_KEYWORDS = make_short_keywords();
static_assert(SHORT_KEYWORDS.distinct, "the keywords of two characters lie in distinct slots");

// A keyword ends at a blank, ";", the line end or the end of the text.
inline bool keyword_end(char c) { return c == '\0' || c == ';' || is_blank(c); }

// keyword_at() for a word of three characters or more.
const DirectiveRow* long_keyword_at(const char* p, const char** after) {
    // The key of key_of(), made as the word is read.
    KeywordKey k;
    int n = 0;
    while (n < KEYWORD_MAX && keyword_char(p[n])) {
        const std::uint64_t c = key_byte(p[n]);
        if (n < 8)
            k.lo |= c << (8 * n);
        else
            k.hi |= c << (8 * (n - 8));
        ++n;
    }
    if (keyword_end(p[n])) {
        k.hi |= std::uint64_t(n) << 56;
        for (unsigned h = keyword_slot(k); KEYWORDS.row[h] >= 0; h = (h + 1) & (KEYWORD_SLOTS - 1))
            if (KEYWORDS.key[h].lo == k.lo && KEYWORDS.key[h].hi == k.hi) {
                *after = p + n;
                return &DIRECTIVES[KEYWORDS.row[h]];
            }
    }
    return nullptr;
}

// The directive whose keyword is the word at `p`, or nullptr; when there is
// one, `*after` gets the end of the word. A keyword matches the word's
// characters up to a blank, ";", the line end or the end of the text, in
// either case.
inline const DirectiveRow* keyword_at(const char* p, const char** after) {
    // Most operand fields (numbers, names, strings) start with a character
    // that starts no keyword and are no key.
    const unsigned c0 = KEY_BYTES.of[static_cast<unsigned char>(p[0])];
    if (!KEYWORDS.starts[c0]) return nullptr;
    const unsigned c1 = KEY_BYTES.of[static_cast<unsigned char>(p[1])];
    if (c1 == 0 || KEY_BYTES.of[static_cast<unsigned char>(p[2])] != 0) return long_keyword_at(p, after);
    if (!keyword_end(p[2])) return nullptr;
    const unsigned key = c0 | c1 << 8;
    const unsigned h = short_slot(key);
    if (SHORT_KEYWORDS.row[h] < 0 || SHORT_KEYWORDS.key[h] != key) return nullptr;
    *after = p + 2;
    return &DIRECTIVES[SHORT_KEYWORDS.row[h]];
}

// `p` past the word there (its characters 21H to 7EH) and the blanks after it.
char* past_word(char* p) {
    p += word_end(p) - p;
    while (is_blank(*p))
        ++p;
    return p;
}

// The directive whose keyword is the word at `lp`, or nullptr; moves `lp`
// past the word and the blanks after it only when it is a keyword.
const DirectiveRow* take_directive() {
    const char* after = lp;
    const DirectiveRow* found = keyword_at(lp, &after);
    if (found) lp = past_word(lp + (after - lp));
    return found;
}

// take_directive(), but `lp` moves past the word and the blanks after it,
// keyword or not.
const DirectiveRow* find_directive() {
    const DirectiveRow* found = take_directive();
    if (!found) lp = past_word(lp);
    return found;
}

// dolabel() for a field scanned as a label: its record found or made and
// its address checked (pass 2) or set (pass 1). Kept out of line, so that the
// statements without a label, most of them, pass dolabel() without the cost
// of the registers that this part needs.
[[gnu::noinline]] void define_label(const FirstField& f) {
    if (f.sym.bad()) {
        laberr(stsym_name());
        return;
    }
    if (pass != label_pass) {
        label_pass = pass;
        label_next = 0;
    }
    std::int32_t hint = -1;
    if (pass == 2 && label_next < label_at.size()) hint = label_at[label_next++];
    int found_it = stfind_at(hint);
    if (pass == 1) {
        if (found_it && (cur_flags() & DEFINED_PASS1)) {
            label_at.push_back(lbl_offset);
            rederr(stsym_name());
            return;
        }
        if (!found_it) addsym_scanned();
        label_at.push_back(lbl_offset);
        int flags = f.sym.entry() ? (SYM_LABEL | SYM_ENTRY | 1) : (SYM_LABEL | 1);
        stupdate(lbl_offset, loc, static_cast<std::uint16_t>(flags));
    } else if (found_it) {
        if (cur_flags() & DEFINED_PASS2) {
            rederr(stsym_name());
            return;
        }
        // Every later address rests on the label keeping what pass 1 gave
        // it: pass 2 placing it elsewhere, or meeting a label that pass 1
        // never defined, means the passes disagree.
        if (!(cur_flags() & SYM_LABEL) || lbl_value != loc) phserr();
        stupdate(lbl_offset, lbl_value, static_cast<std::uint16_t>((cur_flags() | SYM_PASS2) & 0xFF));
    } else {
        phserr();
        addsym_scanned();
    }
}

}  // namespace

void dolabel(FirstField& f) {
    if (!f.scanned) {
        // A field that no ":" ends is no label. Its scan as a name is left to
        // doasm, the one handler that reads it: most such statements are
        // instructions, whose handler takes the word as it stands.
        if (no_label_at(f.at)) return;
        f.sym = getsym(f.at, 0);
        f.scanned = true;
    }
    lp = f.sym.end;
    if (f.sym.label()) define_label(f);
}

void doval(int set) {
    if (stsym_empty() || statement.bad() || statement.label()) {
        symerr(stsym_name());
        return;
    }
    int found_it = stfind_scanned();
    std::int32_t own_value = 0;
    int own_flags = 0;
    if (found_it) {
        own_value = lbl_value;
        own_flags = lbl_flag & 0xFF;
    } else {
        addsym_scanned();
    }

    // The operand's names are looked up too: the record and the name are
    // remembered.
    std::int32_t own_offset = lbl_offset;
    // (Its name is kept only for the report of a redefinition by the other
    // directive, which the flags found tell before the operand is read.)
    std::string own_name;
    const bool other_kind = found_it && !(own_flags & set);
    if (other_kind) own_name = stsym_name();
    const Operand operand = onexpr();

    std::int32_t value = own_value;
    int flags = own_flags;
    if (other_kind) {
        rederr(own_name);
    } else {
        value = operand.value;
        flags = ((set & 0xFF) | operand.type) & 0xFF;
    }
    stupdate(own_offset, value, static_cast<std::uint16_t>(flags));
    // An operand before this line that read the name used the value pass 1
    // left in it; when this first definition of pass 2 gives another, the
    // code made from it is wrong, as with a label that moved.
    if (pass == 2 && !value_defined(own_offset, (flags & SYM_EXTERNAL) ? 0 : value, flags & 3)) phserr();
    if (pass == 2) listcode(operand.value, 4, (flags & 3) == 1 ? "' =" : "  =");
}

Operand onexpr() {
    Operand o;
    ep = lp;
    expr(&o.value, &o.type);
    o.ok = atend(*ep);
    if (!o.ok) experr();
    return o;
}

int aifind() {
    const DirectiveRow* row = find_directive();
    return row ? row->code : DIR_NONE;
}

void doasm(FirstField& f) {
    if (!f.scanned) {
        // Mostly the first word is the keyword (DB 1,2), and its scan as a
        // name would be cleared again: it is the keyword's row when the word
        // ends where that scan ends it and the word after it is no keyword
        // (which would make the first word a name, NAME EQU 5).
        const char* after = f.at;
        const DirectiveRow* first = keyword_at(f.at, &after);
        const char e = *after;
        if (first && (e == '\0' || e == ';' || e == ' ' || e == '\t' || e == '\n')) {
            char* second = f.at + (after - f.at);
            while (is_blank(*second))
                ++second;
            const char* unused;
            if (!keyword_at(second, &unused)) {
                f.sym = Sym{second, Sym::NAME};
                f.scanned = true;
                statement = f.sym;
                lp = past_word(f.at + (after - f.at));
                stsym_clear();
                first->handler(*first);
                return;
            }
        }
        f.sym = getsym(f.at, 0);
        f.scanned = true;
    }
    lp = f.sym.end;
    if (atend(*lp) && (stsym_empty() || f.sym.label())) return;
    statement = f.sym;
    // The word that the instructions were looked up by.
    const char* word = f.operation();
    // The word after the first (or after the label) is tried first, so that
    // NAME EQU 5 is an EQU; then the first word, without its name.
    const DirectiveRow* row = take_directive();
    if (!row) {
        lp = f.at;
        row = find_directive();
        stsym_clear();
    }
    if (row)
        row->handler(*row);
    else
        oprerr(word_at(word));
}

void dodat(int size, ByteOrder order) {
    // Pass 1 needs only the bytes that the items take.
    if (pass != 2) {
        place_counted(count_items(), size);
        return;
    }
    // A common constant is read without the evaluator; the state in which
    // the evaluator would leave the scanner after it is owed until the next
    // expression is read or the statement ends, and left once.
    char* owed = nullptr;  // the end of the last constant item, if owed
    std::uint32_t owed_value = 0;
    while (!atend(*lp)) {
        char c = *lp;
        char* end;
        std::uint32_t v;
        if (is_blank(c) || c == ',') {
            ++lp;
        } else if (c == '"' || c == '\'') {
            string_item(size, order);
        } else if (constant_operand(lp, &end, &v)) {
            lp = end;
            emit_item(static_cast<std::int32_t>(v), VALUE_ABSOLUTE, size, order);
            owed = end;
            owed_value = v;
        } else {
            if (owed) number_read(owed, static_cast<std::int32_t>(owed_value));
            owed = nullptr;
            expression_item(size, order);
        }
    }
    if (owed) number_read(owed, static_cast<std::int32_t>(owed_value));
}

void dods() {
    const Operand operand = onexpr();
    if (!operand.ok) return;
    const std::int32_t field = operand.value;
    // A negative reservation would move the location counter backwards and
    // make the two passes disagree; it is refused in both.
    if (field < 0) {
        rngerr();
        return;
    }
    // Nor may it carry the location counter past 7FFFFFFFH: the image size
    // would wrap to a negative value and the image come out empty.
    if (!room_for(field)) return;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzz builds only: a reservation of more than 1 MiB, valid as it is,
    // would take the fuzzer seconds a run; it is refused like one too large.
    if (field > (1 << 20)) {
        rngerr();
        return;
    }
#endif
    // Pass 1 only counts the bytes; pass 2 places them, which advances loc.
    iloc = loc;
    if (pass == 2)
        genzeros(static_cast<std::uint32_t>(field));
    else
        loc = add32(loc, field);
}

void doend() {
    eom = 1;
    const Operand operand = onexpr();
    if ((operand.type & 3) == 1) {
        endv = static_cast<std::uint16_t>(operand.value);
    } else if (operand.value != 0) {
        relerr();
    }
}

std::uint16_t end_address() { return endv; }

void statements_reset() {
    label_at.clear();
    label_next = 0;
    label_pass = 0;
    statement = Sym{};
    endv = 0;
}
