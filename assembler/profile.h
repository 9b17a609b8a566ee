// The instruction profile INTER.PRO and mnemonic lookup.
#ifndef ASSEMBLER_PROFILE_H
#define ASSEMBLER_PROFILE_H

#include <cstdint>

extern char mnemo[256][11];
extern std::uint16_t code[256];
extern std::uint16_t data[256];
extern std::uint16_t form[256];
extern int nb_mnemo;               // index of the last entry, -1 when none
extern std::uint16_t mitndx[2];    // the two words that find() returns

int load();  // the number of entries loaded
int get_mnemo(const char* inst);
const std::uint16_t* find(const char* inst);

// Rebuilds the lookup index after the tables were changed other than by
// load() (load() builds it itself).
void profile_index();

void profile_reset();

#endif
