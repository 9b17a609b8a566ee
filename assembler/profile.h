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
extern std::uint16_t mitndx[2];  // the two words that find() returns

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
// The two words of the mnemonic's entry: the instruction length and operand
// kinds, and the opcode; nullptr when the word is no mnemonic.
const std::uint16_t* find(const char* inst);

void profile_reset();

#endif
