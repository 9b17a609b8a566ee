// The instruction profile INTER.PRO: loading its lines into the four tables,
// and finding a statement's mnemonic among them.
//
// The tables keep the order of the file. Lookup goes through a small hash
// table over the loaded mnemonics that remembers, for every distinct
// mnemonic, the first entry that carries it, so that a lookup gives the same
// entry as a walk from entry 0 would, at a cost that does not grow with the
// size of the profile. Every statement looks its first word up there, so a
// mnemonic (at most ten characters) is compared as two machine words.
#include "profile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bytewise.h"
#include "dosfs.h"
#include "numbers.h"
#include "state.h"

char mnemo[256][11];
std::uint16_t code[256];
std::uint16_t data[256];
std::uint16_t form[256];
int nb_mnemo = -1;
std::uint16_t mitndx[3];

namespace {

constexpr int MAX_ENTRIES = 255;  // indexes 0 to 254; element 255 stays unused
constexpr int MNEMO_MAX = 10;     // characters of a mnemonic
constexpr int LINE_PART = 254;    // a profile line is read in parts of this size

// A mnemonic as a key: its bytes in two words, zero-filled, with its length
// in the last byte, so that two keys are equal exactly when the mnemonics are.
struct MnemoKey {
    std::uint64_t lo = 0;  // bytes 0 to 7
    std::uint64_t hi = 0;  // bytes 8 to 15: 8 and 9, zeros, the length
    bool operator==(const MnemoKey& o) const { return lo == o.lo && hi == o.hi; }
};
static_assert(MNEMO_MAX <= 15, "a mnemonic key holds at most 15 bytes");

// The key of the `len` bytes at the start of `b`, whose other bytes are 0.
MnemoKey key_of(unsigned char (&b)[16], int len) {
    b[15] = static_cast<unsigned char>(len);
    MnemoKey k;
    std::memcpy(&k.lo, b, 8);
    std::memcpy(&k.hi, b + 8, 8);
    return k;
}

// Mnemonic -> the first entry that carries it: open addressing over twice as
// many slots as the table has entries.
constexpr int SLOT_BITS = 9;
constexpr int SLOTS = 1 << SLOT_BITS;
static_assert(SLOTS >= 2 * MAX_ENTRIES, "the mnemonic slots are never more than half full");
struct MnemoSlot {
    MnemoKey key;
    std::int16_t entry = -1;      // -1: empty
    std::uint16_t words[3] = {};  // the words find() returns for the entry
    std::uint8_t comma_free = 0;  // the mnemonic's length when it holds no ",", else 0
};
MnemoSlot slots[SLOTS];

// The words of entry i that find() returns.
void entry_words(int i, std::uint16_t* words) {
    std::uint16_t d1 = (std::uint16_t)(data[i] - 1u);
    if ((std::int16_t)data[i] > 0) d1 = (std::uint16_t)(d1 | (unsigned)form[i] << 8);
    words[0] = d1;
    words[1] = code[i];
    words[2] = entry_flags(data[i]);
}

unsigned slot_of(const MnemoKey& k) {
    std::uint64_t h = (k.lo * 0x9E3779B97F4A7C15ull) ^ (k.hi * 0xC2B2AE3D27D4EB4Full);
    return static_cast<unsigned>(h >> (64 - SLOT_BITS));
}

void clear_index() {
    for (MnemoSlot& s : slots)
        s = MnemoSlot{};
}

// The key of a mnemonic of at most MNEMO_MAX characters.
MnemoKey mnemonic_key(const char* name) {
    unsigned char b[16] = {};
    int len = static_cast<int>(strnlen(name, MNEMO_MAX));
    std::memcpy(b, name, static_cast<std::size_t>(len));
    return key_of(b, len);
}

// The slot of the key `k`: the one that holds it, or the empty one where it
// would go.
unsigned slot_for(const MnemoKey& k) {
    unsigned h = slot_of(k);
    while (slots[h].entry >= 0 && !(slots[h].key == k))
        h = (h + 1) & (SLOTS - 1);
    return h;
}

// Splits off the next field at p: the characters up to the next space. On
// success the field is NUL-ended in place, *next points behind the spaces
// that follow it, and the field's start is returned; nullptr when no space
// follows (the line is malformed).
char* take_field(char* p, char** next) {
    char* sp = std::strchr(p, ' ');
    if (!sp) return nullptr;
    *sp++ = '\0';
    while (*sp == ' ')
        ++sp;
    *next = sp;
    return p;
}

// The low 16 bits of the hexadecimal number at the start of s.
std::uint16_t hex16(const char* s) {
    std::int32_t v = 0;
    xtoi(s, &v);
    return (std::uint16_t)(std::uint32_t)v;
}

const char* const ORDINAL[] = {"first", "second", "third", "fourth"};

std::vector<ProfileIssue> issues;  // what the last load skipped or stopped at

// Where the last load stopped, and the mnemonics of the lines it did not
// load (with the line that stopped it, when that line has its mnemonic),
// which name instructions a source may expect: each with its first such
// line. A hash table, so that a profile of many lines after the stop is
// checked in time that grows with its lines, not with their square.
ProfileStop stop;
std::unordered_map<std::string, long> unloaded;

// The first line of `mnemonic` after the stop is kept.
void add_unloaded(const char* mnemonic, long line) { unloaded.emplace(mnemonic, line); }

// Steps 1 to 4 of a line part of `got` bytes: the last character dropped,
// upper case, the comment and the leading spaces removed. The text left, or
// nullptr when nothing is left.
// `*tab` tells whether the text left holds a tab.
char* prepare(char* buf, int got, bool* tab) {
    // 1. Drop the last character read (normally the line feed). The rest
    //    is taken up to its first NUL byte, if it holds one.
    if (got > 0) buf[got - 1] = '\0';
    // 3. Comment: only the text before it is upper-cased and used.
    std::size_t len = std::strlen(buf);
    if (const void* semi = std::memchr(buf, ';', len)) {
        len = static_cast<std::size_t>(static_cast<const char*>(semi) - buf);
        buf[len] = '\0';
    }
    // 2. Upper case.
    for (std::size_t i = 0; i < len; ++i)
        buf[i] = (char)ascii_upper(buf[i]);
    // 4. Leading spaces (blanks only, so a tab is in the text left); an
    //    empty line is skipped.
    *tab = std::memchr(buf, '\t', len) != nullptr;
    char* p = buf;
    while (*p == ' ')
        ++p;
    return *p ? p : nullptr;
}

// The physical line that a part read from the profile belongs to, and what
// a reason given for it should add: a tab in the line, a last line without
// its line feed, a line read in parts.
struct PartOf {
    long line = 0;
    bool at_line_start = true;
    bool tab = false, no_line_feed = false, in_parts = false;
    bool silent = false;

    void next(const char* buf, int got) {
        if (at_line_start) ++line;
        bool ends_line = got > 0 && buf[got - 1] == '\n';
        in_parts = !at_line_start || (!ends_line && got == LINE_PART);
        no_line_feed = !ends_line && got < LINE_PART;
        at_line_start = ends_line;
    }

    // A reason for this line; with `why`, what may have caused it is added.
    // Nothing is noted while `silent`.
    void note(std::string reason, bool why = true) const {
        if (silent) return;
        if (why && tab) reason += " (a tab separates no fields)";
        if (why && no_line_feed)
            reason += " (the last line has no line feed, so its last character is dropped)";
        if (why && in_parts) reason += " (the line is longer than 254 characters and is read in parts)";
        issues.push_back(ProfileIssue{line, reason});
    }
    // A note on this line, which is no mistake of its own.
    void remark(std::string text) const {
        if (!silent) issues.push_back(ProfileIssue{line, std::move(text), true});
    }
};

// What --check-profile says about the format flags of the entry `name`:
// a warning for the bit without meaning and for a short branch that has no
// byte to take the displacement, a note for each flag in force, so that the
// owner of a profile written before the flags sees what they change.
void note_flags(const PartOf& part, const char* name, std::uint16_t data, std::uint16_t form) {
    std::uint16_t flags = entry_flags(data);
    if (!flags) return;
    std::string entry = std::string(name) + ": ";
    if (flags & FLAG_UNUSED) part.note(entry + "bit 10H of DATA - 1 has no meaning; it is ignored", false);
    if (flags & FLAG_SHORT_BRANCH) {
        std::uint16_t word0 = (std::uint16_t)((data - 1u) | (unsigned)form << 8);
        if (last_byte_operand(word0) < 0)
            part.note(entry +
                          "bit 40H of DATA - 1 makes a short branch, but the operand of its last byte is "
                          "not of kind 1; the bit has no effect",
                      false);
        else
            part.remark(entry +
                        "a short branch (40H of DATA - 1): its last operand is a displacement from "
                        "the end of the instruction, -128 to 127");
    }
    if (flags & FLAG_HIGH_FIRST)
        part.remark(entry +
                    "high byte first (20H of DATA - 1): its words and longs are written high byte "
                    "first");
}

}  // namespace

int load() {
    int n = load_file(dos::search_path("INTER.PRO").c_str());
    return n < 0 ? 0 : n;
}

int load_file(const char* path) {
    nb_mnemo = -1;
    clear_index();
    issues.clear();
    stop = ProfileStop();
    unloaded.clear();
    if (!path || !*path) return -1;
    dos::TextReader f;
    if (!f.open_any(path)) return -1;

    char buf[LINE_PART + 1];
    long first_line[MAX_ENTRIES];  // the line of each entry
    int n = 0;
    int got;
    PartOf part;
    // After the line that ends the load, the rest of the file is still read
    // as the load would read it once that line were mended: its mistakes are
    // noted too, and its entries go to `unloaded`, not to the tables.
    bool stopped = false;
    bool told_unloaded = false;
    while ((got = f.gets(buf, LINE_PART + 1)) >= 0) {
        part.next(buf, got);
        char* p = prepare(buf, got, &part.tab);
        if (!p) continue;
        // The other parts of the line that ended the load are that line.
        if (stopped && part.line == stop.line) continue;
        if (stopped && !told_unloaded) {
            told_unloaded = true;
            if (!part.silent)
                issues.push_back(ProfileIssue{stop.line,
                                              "the lines after line " + std::to_string(stop.line) +
                                                  " are not loaded; they are checked as if line " +
                                                  std::to_string(stop.line) + " were mended",
                                              true});
        }
        if (!stopped && n == MAX_ENTRIES) {
            part.note("the table is full (255 instructions); this line and the rest are not read", false);
            stopped = true;
            stop = ProfileStop{part.line, "the table is full"};
            // The message says it all: the rest is read for its entries only.
            part.silent = true;
            told_unloaded = true;
        }
        // 5. Four fields, each ended by a space; a missing one ends the load.
        char* fields[4];
        int k = 0;
        for (; k < 4; ++k) {
            bool empty = *p == '\0';
            fields[k] = take_field(p, &p);
            if (!fields[k]) {
                std::string why = std::string(empty ? "the " : "no blank after the ") + ORDINAL[k] +
                                  (empty ? " field is missing" : " field");
                part.note(why + (stopped ? "; loading would stop here too" : "; loading stops here"));
                if (!stopped) {
                    stopped = true;
                    stop = ProfileStop{part.line, why};
                    // The line's mnemonic, which it meant to define.
                    if (k > 0 && std::strlen(fields[0]) <= (std::size_t)MNEMO_MAX)
                        add_unloaded(fields[0], part.line);
                }
                break;
            }
        }
        if (k < 4) continue;
        // A mnemonic that does not fit the table element: the line is
        // rejected and loading goes on.
        if (std::strlen(fields[0]) > (std::size_t)MNEMO_MAX) {
            part.note(std::string("mnemonic ") + fields[0] + " is longer than 10 characters; line skipped");
            continue;
        }
        // The first loaded entry of the mnemonic, else the first line after
        // the stop that has it.
        MnemoKey key = mnemonic_key(fields[0]);
        unsigned slot = slot_for(key);
        long defined_on = slots[slot].entry >= 0 ? first_line[slots[slot].entry] : 0;
        if (!defined_on && !unloaded.empty()) {
            auto u = unloaded.find(fields[0]);
            if (u != unloaded.end() && u->second != part.line) defined_on = u->second;
        }
        if (defined_on)
            part.note(std::string("mnemonic ") + fields[0] + " is already defined on line " +
                          std::to_string(defined_on) + "; this line has no effect",
                      false);
        for (const char* c = fields[0]; *c; ++c)
            if ((unsigned char)*c < 0x21 || (unsigned char)*c > 0x7E) {
                part.note(*c == '\t' ? "the mnemonic holds a tab and matches no source word"
                                     : "the mnemonic holds a character outside 21H to 7EH and matches no "
                                       "source word");
                break;
            }
        std::uint16_t entry_data = hex16(fields[2]);
        std::uint16_t entry_form = hex16(fields[3]);
        note_flags(part, fields[0], entry_data, entry_form);
        if (stopped) {
            if (!defined_on) add_unloaded(fields[0], part.line);
            continue;
        }
        // 6. The numbers. The index keeps the first entry of a mnemonic.
        std::strcpy(mnemo[n], fields[0]);
        code[n] = hex16(fields[1]);
        data[n] = entry_data;
        form[n] = entry_form;
        first_line[n] = part.line;
        if (slots[slot].entry < 0) {
            MnemoSlot& entered = slots[slot];
            entered.key = key;
            entered.entry = static_cast<std::int16_t>(n);
            entry_words(n, entered.words);
            entered.comma_free =
                std::strchr(mnemo[n], ',') ? 0 : static_cast<std::uint8_t>(std::strlen(mnemo[n]));
        }
        ++n;
    }
    nb_mnemo = n - 1;
    return n;
}

const ProfileStop& profile_stop() { return stop; }

long profile_unloaded(const std::string& mnemonic) {
    auto u = unloaded.find(mnemonic);
    return u == unloaded.end() ? 0 : u->second;
}

const std::vector<ProfileIssue>& profile_issues() { return issues; }

namespace {

// The slot of the first entry with the key `k`, or nullptr.
const MnemoSlot* lookup(const MnemoKey& k) {
    for (unsigned h = slot_of(k); slots[h].entry >= 0; h = (h + 1) & (SLOTS - 1))
        if (slots[h].key == k) return &slots[h];
    return nullptr;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The key of the word at `p`, whose 16 bytes may all be read, as the
// byte-wise loop of get_mnemo() makes it, eight bytes at a time; false when
// the word is longer than a mnemonic.
bool word_key(const char* p, MnemoKey& k) {
    using namespace bytewise;
    // Most words end within their first eight bytes, which then make the key;
    // the next eight are read only when they are needed (a load that reaches
    // past the bytes of the line just stored waits for them to be written).
    std::uint64_t w0;
    std::memcpy(&w0, p, sizeof w0);
    if (const std::uint64_t out = ~within(w0, 0x21, 0x7E) & HIGHS) {
        const int len = first_marked(out);
        k.lo = low_bytes(upper(w0), len);
        k.hi = std::uint64_t(len) << 56;
        return true;
    }
    std::uint64_t w1;
    std::memcpy(&w1, p + 8, sizeof w1);
    const int len = 8 + first_marked(~within(w1, 0x21, 0x7E) & HIGHS);
    if (len > MNEMO_MAX) return false;
    k.lo = upper(w0);
    k.hi = low_bytes(upper(w1), len - 8) | std::uint64_t(len) << 56;
    return true;
}
#endif

}  // namespace

namespace {

// The slot of the first entry of the mnemonic at `inst`, or nullptr.
const MnemoSlot* mnemonic_slot(const char* inst) {
    if (nb_mnemo < 0 || !inst) return nullptr;
    // No mnemonic is empty or holds a ";" (the loader ends a profile line at
    // its first ";"): a word at the end of a statement is none.
    if (*inst == '\0' || *inst == '\n' || *inst == ';') return nullptr;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A word in the statement line with 16 bytes of the line after its start
    // is read eight bytes at a time.
    if (inst >= line && inst + 16 <= line + sizeof line) {
        MnemoKey k;
        return word_key(inst, k) ? lookup(k) : nullptr;
    }
#endif
    // The word: the characters from inst up to the first one outside 0x21 to
    // 0x7E, upper-cased. A word longer than any mnemonic matches none.
    unsigned char word[16] = {};
    int len = 0;
    for (const unsigned char* p = (const unsigned char*)inst; *p >= 0x21 && *p <= 0x7E; ++p) {
        if (len == MNEMO_MAX) return nullptr;
        word[len++] = (unsigned char)ascii_upper(*p);
    }
    return lookup(key_of(word, len));
}

}  // namespace

int get_mnemo(const char* inst) {
    const MnemoSlot* s = mnemonic_slot(inst);
    return s ? s->entry : -1;
}

const std::uint16_t* find(const char* inst, int* comma_free) {
    const MnemoSlot* s = mnemonic_slot(inst);
    if (!s) return nullptr;
    mitndx[0] = s->words[0];
    mitndx[1] = s->words[1];
    mitndx[2] = s->words[2];
    if (comma_free) *comma_free = s->comma_free;
    return mitndx;
}

std::uint16_t entry_flags(std::uint16_t data) {
    if ((std::int16_t)data <= 0) return 0;
    return (std::uint16_t)((data - 1u) & (FLAG_SHORT_BRANCH | FLAG_HIGH_FIRST | FLAG_UNUSED));
}

int last_byte_operand(std::uint16_t word0) {
    // The operands take the operand bytes in turn, as domac2() emits them: a
    // kind-0 or kind-1 operand one, kind 2 two, kind 3 four. The kinds past
    // the fourth repeat bit 15, as the arithmetic shifts of domac2() make them.
    int left = word0 & 0x0F;
    std::int16_t kinds = (std::int16_t)((std::int16_t)word0 >> 8);
    for (int index = 0; left > 0; ++index) {
        int kind = kinds & 3;
        kinds = (std::int16_t)(kinds >> 2);
        int units = kind == 2 ? 2 : kind == 3 ? 4 : 1;
        if (left <= units) return kind == 1 ? index : -1;
        left -= units;
    }
    return -1;
}

void profile_reset() {
    std::memset(mnemo, 0, sizeof mnemo);
    std::memset(code, 0, sizeof code);
    std::memset(data, 0, sizeof data);
    std::memset(form, 0, sizeof form);
    mitndx[0] = mitndx[1] = mitndx[2] = 0;
    nb_mnemo = -1;
    clear_index();
    issues.clear();
    stop = ProfileStop();
    unloaded.clear();
}
