// The instruction profile INTER.PRO and mnemonic lookup.
#ifndef ASSEMBLER_PROFILE_H
#define ASSEMBLER_PROFILE_H

#include <cstdint>
#include <string>
#include <vector>

// The instruction tables, in the order of the file; written only by load().
extern char mnemo[256][11];
extern std::uint16_t code[256];
extern std::uint16_t data[256];
extern std::uint16_t form[256];
extern int nb_mnemo;             // index of the last entry, -1 when none
extern std::uint16_t mitndx[3];  // the words that find() returns

// load_file() of INTER.PRO as found in the current directory or PATH; 0
// when there is none.
int load();
// Loads the profile `path`: the number of entries loaded, or -1 when the
// file cannot be opened (no entry is then known).
int load_file(const char* path);

// A line of the profile that the last load skipped, that ended it early or
// that has no effect, with the reason in words.
struct ProfileIssue {
    long line;  // the physical line, from 1
    std::string reason;
    bool note = false;  // no mistake of its own: the lines after a stop are not loaded
};
const std::vector<ProfileIssue>& profile_issues();

// Where the last load stopped before the end of the file: its line (0 when
// the whole file was read) and why, in words ("no blank after the fourth
// field", "the table is full").
struct ProfileStop {
    long line = 0;
    std::string why;
};
const ProfileStop& profile_stop();
// The line of `mnemonic` (upper case) in the part of the file that the last
// load did not load, the line that stopped it included; 0 when none.
long profile_unloaded(const std::string& mnemonic);
// The first entry of the mnemonic at `inst` (its word up to a blank, in
// any case), or -1.
int get_mnemo(const char* inst);
// The words of the mnemonic's entry: the instruction length and operand
// kinds, the opcode, and the entry's format flags (entry_flags()); nullptr
// when the word is no mnemonic. With `comma_free`, the mnemonic's length
// goes there when it holds no "," (the word then ends where the mnemonic
// does for skip() too), and 0 when it holds one.
const std::uint16_t* find(const char* inst, int* comma_free = nullptr);

// The format flags, bits of d = DATA - 1 beside the relative flag 80H. They
// belong to an entry whose DATA is 1 to 7FFFH; DATA 0 (16 bytes of kind-3
// operands) and the negative values keep the meaning they had before the
// flags, and have none.
constexpr std::uint16_t FLAG_SHORT_BRANCH = 0x40;  // the last operand is a displacement byte
constexpr std::uint16_t FLAG_HIGH_FIRST = 0x20;    // words and longs high byte first
constexpr std::uint16_t FLAG_UNUSED = 0x10;        // no meaning yet
std::uint16_t entry_flags(std::uint16_t data);

// The index (from 0) of the operand that fills the last byte of an
// instruction with the instruction word `word0`, when that operand is of
// kind 1; -1 when it is of another kind or the instruction has no operand.
int last_byte_operand(std::uint16_t word0);

void profile_reset();

#endif
