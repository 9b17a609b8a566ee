// The long options: arguments that begin with "--", written "--name" or
// "--name=value" anywhere among the other arguments. The classic command
// line (the switches -C and -L and the file names) is read by the driver and
// passes over every such argument, so an invocation without long options
// runs as it always did.
#ifndef ASSEMBLER_OPTIONS_H
#define ASSEMBLER_OPTIONS_H

#include <string>
#include <vector>

// The values the long options give a run. Filled once by options_parse(),
// read by the modules that carry out each option; nothing else writes them.
struct Options {
    bool quiet = false;                     // --quiet: only a failed run writes, its errors
    bool gnu_errors = false;                // --error-format=gnu
    bool check_profile = false;             // --check-profile: check the profile only
    std::string deps;                       // --deps=FILE, empty when not given
    std::string profile;                    // --profile=FILE, empty for INTER.PRO
    std::string symbols;                    // --symbols=FILE, empty when not given
    std::vector<std::string> include_dirs;  // --include-dir=DIR, in order
};

const Options& options();

// True for an argument that is a long option (begins with "--"), which the
// classic command line passes over.
bool is_long_option(const char* arg);

// What the long options ask the run to do.
enum class OptionsResult {
    RUN,      // assemble (or check the profile) with the values above
    HELP,     // --help: the help text on stdout, status 0
    VERSION,  // --version: the version line on stdout, status 0
    BAD,      // a bad long option; message() says which
};

// Reads every long option of the command line, in order. The first of
// --help, --version or a bad option decides at once.
OptionsResult options_parse(int argc, char** argv);

// The one-line reason of a BAD result, without line end.
const std::string& options_message();

// The text of --help and of --version.
const char* options_help();
const char* options_version();

void options_reset();

#endif
