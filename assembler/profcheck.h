// Which profile a run reads (INTER.PRO by the search rule, or the file of
// --profile), and --check-profile, which reports what loading it skipped.
#ifndef ASSEMBLER_PROFCHECK_H
#define ASSEMBLER_PROFCHECK_H

#include <string>

// Loads the run's profile. Without --profile a missing INTER.PRO leaves no
// instruction known, which the first line that gets Bad Operation tells on
// stderr ("keld: warning: no INTER.PRO ..."); a --profile file
// that cannot be opened ends the run with "! Can't open profile FILE",
// status 7. The first Bad Operation for a mnemonic of the part of the
// profile that was not loaded gets a note naming the line that stopped the
// load.
void load_profile();

// The path of the profile the run will read (as load_profile() finds it),
// "" when there is none.
std::string profile_path();

// --check-profile: loads the profile, writes "FILE:LINE: warning: REASON"
// on stderr for every line it skipped, stopped at or that has no effect,
// also in the lines after a stop, which a note says are not loaded; then
// "FILE: N instructions" on stdout. Returns the status: 0 without
// warnings, 1 with warnings, 7 when there is no profile.
int check_profile();

#endif
