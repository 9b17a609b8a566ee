// The long options and their values.
//
// Each option is one row of OPTIONS: its name, whether it takes a value, its
// line of the help and the setter that carries it into the values. The help
// text is made from the rows, and an argument is taken only by the row of its
// own name, so a new option is one row (and the module that carries it out).
#include "options.h"

#include <algorithm>
#include <cstring>

#include "shipped.h"

namespace {

// Turns the arguments that begin with "--" into one shared set of values, a result for the caller
// and, for a bad option, a message. options_parse() splits an argument into name and value; take()
// checks them against its table and stores the value. Nothing is cleared before a parse, so a
// second one adds to what the first left unless options_reset() runs in between.
Options values;
std::string message;

// How an option takes its value.
enum class Value { NONE, REQUIRED };

struct OptionRow {
    const char* name;        // without the leading "--"
    Value value;             // whether "=value" is required or refused
    const char* value_name;  // the value as the help shows it ("FILE"); nullptr with Value::NONE
    const char* help;        // the option's line of the help
    // Carries the option (its value nullptr with Value::NONE) into `o`:
    // RUN, HELP or VERSION; BAD with the message set for a value it refuses.
    OptionsResult (*set)(Options& o, const char* value);
};

// The setters of the options that only turn a value on or store their value.
template <bool Options::*field>
OptionsResult turn_on(Options& o, const char*) {
    o.*field = true;
    return OptionsResult::RUN;
}

template <std::string Options::*field>
OptionsResult store(Options& o, const char* value) {
    o.*field = value;
    return OptionsResult::RUN;
}

OptionsResult add_include_dir(Options& o, const char* value) {
    o.include_dirs.emplace_back(value);
    return OptionsResult::RUN;
}

OptionsResult set_error_format(Options& o, const char* value) {
    if (std::strcmp(value, "gnu") != 0) {
        message = std::string("keld: unknown error format ") + value;
        return OptionsResult::BAD;
    }
    o.gnu_errors = true;
    return OptionsResult::RUN;
}

// In the order of the help.
const OptionRow OPTIONS[] = {
    {"help", Value::NONE, nullptr, "write this help and exit",
     [](Options&, const char*) { return OptionsResult::HELP; }},
    {"version", Value::NONE, nullptr, "write the version and exit",
     [](Options&, const char*) { return OptionsResult::VERSION; }},
    {"quiet", Value::NONE, nullptr, "write nothing but the errors and the summary of a failed run",
     turn_on<&Options::quiet>},
    {"error-format", Value::REQUIRED, "gnu", "line errors on stderr as FILE:LINE: error: TEXT",
     set_error_format},
    {"deps", Value::REQUIRED, "FILE", "write a make rule of the files the run read to FILE",
     store<&Options::deps>},
    {"include-dir", Value::REQUIRED, "DIR", "look for INCLUDE and BINCLUDE files in DIR too",
     add_include_dir},
    {"profile", Value::REQUIRED, "FILE",
     "read the profile from FILE (or the shipped NAME) instead of INTER.PRO", store<&Options::profile>},
    {"check-profile", Value::NONE, nullptr, "check the profile and assemble nothing",
     turn_on<&Options::check_profile>},
    {"symbols", Value::REQUIRED, "FILE", "write the symbol table as text to FILE", store<&Options::symbols>},
};

// The classic switches, which the driver reads, as the help shows them
// before the long options.
struct SwitchLine {
    const char* name;
    const char* help;
};
const SwitchLine SWITCHES[] = {
    {"-C", "case-sensitive names"},
    {"-L", "write a listing file (object name with .LST)"},
};

const char HELP_USAGE[] = "Usage: keld [-C] [-L] [--option...] [object] source...\n";

const char VERSION[] = "keld 1.03b\n";

// "--name" or "--name=VALUE", as the help shows the option.
std::string shown(const OptionRow& row) {
    std::string s = std::string("--") + row.name;
    if (row.value_name) s += std::string("=") + row.value_name;
    return s;
}

// The usage line, then one line a switch and a long option: two blanks,
// the name, and its help in a column two places right of the longest name.
std::string make_help() {
    std::size_t width = 0;
    for (const SwitchLine& s : SWITCHES)
        width = std::max(width, std::strlen(s.name));
    for (const OptionRow& row : OPTIONS)
        width = std::max(width, shown(row).size());
    std::string help = HELP_USAGE;
    auto line = [&](const std::string& name, const char* text) {
        help += "  " + name + std::string(width + 2 - name.size(), ' ') + text + "\n";
    };
    for (const SwitchLine& s : SWITCHES)
        line(s.name, s.help);
    for (const OptionRow& row : OPTIONS)
        line(shown(row), row.help);
    help += std::string("Shipped profiles for --profile=NAME: ") + shipped_names() + "\n";
    return help;
}

// The option `name` with `value` (nullptr when written without "="): what it
// asks for, BAD with the message set when it is not taken.
OptionsResult take(const std::string& name, const char* value) {
    for (const OptionRow& row : OPTIONS) {
        if (name != row.name) continue;
        if (row.value == Value::NONE && value) {
            message = "keld: option --" + name + " takes no value";
            return OptionsResult::BAD;
        }
        if (row.value == Value::REQUIRED && (!value || !*value)) {
            message = "keld: option --" + name + " needs a value";
            return OptionsResult::BAD;
        }
        return row.set(values, value);
    }
    message = "keld: unknown option --" + name;
    return OptionsResult::BAD;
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
        OptionsResult result = take(name, eq ? eq + 1 : nullptr);
        if (result != OptionsResult::RUN) return result;
    }
    return OptionsResult::RUN;
}

const std::string& options_message() { return message; }

const char* options_help() {
    static const std::string help = make_help();
    return help.c_str();
}

const char* options_version() { return VERSION; }

void options_reset() {
    // Assigned in place, so references handed out by options() stay valid and see the defaults.
    values = Options();
    message.clear();
}
