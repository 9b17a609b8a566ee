// The instruction profile INTER.PRO: loading its lines into the four tables,
// and finding a statement's mnemonic among them.
//
// The tables keep the order of the file. Lookup goes through a name index
// over the loaded mnemonics that remembers, for every distinct mnemonic, the
// first entry that carries it, so that a lookup gives the same entry as a
// walk from entry 0 would, at a cost that does not grow with the size of the
// profile.
#include "profile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dosfs.h"
#include "nameindex.h"
#include "numbers.h"

char mnemo[256][11];
std::uint16_t code[256];
std::uint16_t data[256];
std::uint16_t form[256];
int nb_mnemo = -1;
std::uint16_t mitndx[2];

namespace {

constexpr int MAX_ENTRIES = 255;  // indexes 0 to 254; element 255 stays unused
constexpr int MNEMO_MAX = 10;     // characters of a mnemonic
constexpr int LINE_PART = 254;    // a profile line is read in parts of this size

// Mnemonic -> the first entry that carries it.
NameIndex mnemonics;

// Builds the index over entries 0 to nb_mnemo; of equal mnemonics only the
// first is entered.
void build_index() {
    mnemonics.clear();
    int last = nb_mnemo < MAX_ENTRIES ? nb_mnemo : MAX_ENTRIES - 1;
    for (int i = 0; i <= last; ++i)
        mnemonics.add(mnemo[i], std::strlen(mnemo[i]), i);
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

}  // namespace

int load() {
    nb_mnemo = -1;
    std::string path = dos::search_path("INTER.PRO");
    if (path.empty()) return 0;
    std::FILE* f = dos::fopen(path.c_str(), "rb");
    if (!f) return 0;

    char buf[LINE_PART + 1];
    int n = 0;
    int got;
    while (n < MAX_ENTRIES && (got = dos::fgets_text(buf, LINE_PART + 1, f)) >= 0) {
        // 1. Drop the last character read (normally the line feed). The rest
        //    is taken up to its first NUL byte, if it holds one.
        if (got > 0) buf[got - 1] = '\0';
        // 2. Upper case.
        for (char* p = buf; *p; ++p)
            *p = (char)ascii_upper(*p);
        // 3. Comment.
        if (char* semi = std::strchr(buf, ';')) *semi = '\0';
        // 4. Leading spaces; an empty line is skipped.
        char* p = buf;
        while (*p == ' ')
            ++p;
        if (*p == '\0') continue;
        // 5. Four fields, each ended by a space; a missing one ends the load.
        char* fields[4];
        bool whole = true;
        for (int k = 0; k < 4; ++k) {
            fields[k] = take_field(p, &p);
            if (!fields[k]) {
                whole = false;
                break;
            }
        }
        if (!whole) break;
        // A mnemonic that does not fit the table element: the line is
        // rejected and loading goes on.
        if (std::strlen(fields[0]) > (std::size_t)MNEMO_MAX) continue;
        // 6. The numbers.
        std::strcpy(mnemo[n], fields[0]);
        code[n] = hex16(fields[1]);
        data[n] = hex16(fields[2]);
        form[n] = hex16(fields[3]);
        ++n;
    }
    std::fclose(f);
    nb_mnemo = n - 1;
    build_index();
    return n;
}

int get_mnemo(const char* inst) {
    if (nb_mnemo < 0 || !inst) return -1;
    // The word: the characters from inst up to the first one outside 0x21 to
    // 0x7E, upper-cased. A word longer than any mnemonic matches none.
    char word[MNEMO_MAX + 1];
    int len = 0;
    for (const unsigned char* p = (const unsigned char*)inst; *p >= 0x21 && *p <= 0x7E; ++p) {
        if (len == MNEMO_MAX) return -1;
        word[len++] = (char)ascii_upper(*p);
    }
    return mnemonics.find(word, (std::size_t)len);
}

const std::uint16_t* find(const char* inst) {
    int i = get_mnemo(inst);
    if (i < 0) return nullptr;
    std::uint16_t d1 = (std::uint16_t)(data[i] - 1u);
    if ((std::int16_t)data[i] > 0) d1 = (std::uint16_t)(d1 | (unsigned)form[i] << 8);
    mitndx[0] = d1;
    mitndx[1] = code[i];
    return mitndx;
}

void profile_reset() {
    std::memset(mnemo, 0, sizeof mnemo);
    std::memset(code, 0, sizeof code);
    std::memset(data, 0, sizeof data);
    std::memset(form, 0, sizeof form);
    mitndx[0] = mitndx[1] = 0;
    nb_mnemo = -1;
    mnemonics.clear();
}
