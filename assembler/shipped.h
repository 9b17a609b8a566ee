// The profiles that come with keld, one file NAME.pro per processor, which
// --profile=NAME chooses when no file NAME exists.
#ifndef ASSEMBLER_SHIPPED_H
#define ASSEMBLER_SHIPPED_H

#include <string>

// The names of the shipped profiles, separated by blanks, as --help lists
// them ("6502 65c02 6800 8051 8080 8085").
const char* shipped_names();

// The path of the shipped profile `name` (the file NAME.pro), "" when there is none. It is looked for in the
// profiles directory of the installation that holds the running program (BINDIR/../share/keld/profiles,
// wherever the tree was installed or moved), then in that of the configured installation prefix, and, when
// the program is the one of the build tree, in the source tree's profiles/.
std::string shipped_profile(const std::string& name);

#endif
