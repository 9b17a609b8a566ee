// The long options and their values.
#include "options.h"

#include <cstring>

namespace {

Options values;
std::string message;

const char HELP[] =
    "Usage: keld [-C] [-L] [--option...] [object] source...\n"
    "  -C                  case-sensitive names\n"
    "  -L                  write a listing file (object name with .LST)\n"
    "  --help              write this help and exit\n"
    "  --version           write the version and exit\n"
    "  --quiet             write nothing but the errors and the summary of a failed run\n"
    "  --error-format=gnu  line errors on stderr as FILE:LINE: error: TEXT\n"
    "  --deps=FILE         write a make rule of the files the run read to FILE\n"
    "  --include-dir=DIR   look for INCLUDE and BINCLUDE files in DIR too\n"
    "  --profile=FILE      read the profile from FILE instead of INTER.PRO\n"
    "  --check-profile     check the profile and assemble nothing\n"
    "  --symbols=FILE      write the symbol table as text to FILE\n";

const char VERSION[] = "keld 1.03b\n";

// How an option takes its value.
enum class Value { NONE, REQUIRED };

// The option `name` with `value` (nullptr when written without "="); false
// with the message set when it is not taken.
bool take(const std::string& name, const char* value, OptionsResult* result) {
    struct Known {
        const char* name;
        Value value;
    };
    static const Known KNOWN[] = {
        {"help", Value::NONE},
        {"version", Value::NONE},
        {"quiet", Value::NONE},
        {"check-profile", Value::NONE},
        {"error-format", Value::REQUIRED},
        {"deps", Value::REQUIRED},
        {"include-dir", Value::REQUIRED},
        {"profile", Value::REQUIRED},
        {"symbols", Value::REQUIRED},
    };
    const Known* known = nullptr;
    for (const Known& k : KNOWN)
        if (name == k.name) known = &k;
    if (!known) {
        message = "keld: unknown option --" + name;
        return false;
    }
    if (known->value == Value::NONE && value) {
        message = "keld: option --" + name + " takes no value";
        return false;
    }
    if (known->value == Value::REQUIRED && (!value || !*value)) {
        message = "keld: option --" + name + " needs a value";
        return false;
    }
    if (name == "help") {
        *result = OptionsResult::HELP;
    } else if (name == "version") {
        *result = OptionsResult::VERSION;
    } else if (name == "quiet") {
        values.quiet = true;
    } else if (name == "check-profile") {
        values.check_profile = true;
    } else if (name == "error-format") {
        if (std::strcmp(value, "gnu") != 0) {
            message = std::string("keld: unknown error format ") + value;
            return false;
        }
        values.gnu_errors = true;
    } else if (name == "deps") {
        values.deps = value;
    } else if (name == "include-dir") {
        values.include_dirs.emplace_back(value);
    } else if (name == "profile") {
        values.profile = value;
    } else {
        values.symbols = value;
    }
    return true;
}

}  // namespace

const Options& options() { return values; }

bool is_long_option(const char* arg) { return arg[0] == '-' && arg[1] == '-'; }

OptionsResult options_parse(int argc, char** argv) {
    for (int n = 1; n < argc; ++n) {
        const char* arg = argv[n];
        if (!arg || !is_long_option(arg)) continue;
        const char* eq = std::strchr(arg + 2, '=');
        std::string name = eq ? std::string(arg + 2, eq) : std::string(arg + 2);
        OptionsResult result = OptionsResult::RUN;
        if (!take(name, eq ? eq + 1 : nullptr, &result)) return OptionsResult::BAD;
        if (result != OptionsResult::RUN) return result;
    }
    return OptionsResult::RUN;
}

const std::string& options_message() { return message; }

const char* options_help() { return HELP; }

const char* options_version() { return VERSION; }

void options_reset() {
    values = Options();
    message.clear();
}
