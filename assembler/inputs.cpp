// The files a run reads, and the make rule of them.
#include "inputs.h"

#include <unordered_set>
#include <vector>

#include "diagnostics.h"
#include "dosfs.h"
#include "options.h"
#include "origin.h"
#include "outfile.h"
#include "outputs.h"
#include "state.h"

namespace {

struct State {
    std::vector<std::string> read;  // in the order first read
    std::unordered_set<std::string> seen;
    std::vector<std::string> own;  // written in place by the run
};
State s;

// Whether the names of opened files are wanted at all: a run without
// --deps and --error-format=gnu does not spend the lookups.
bool names_wanted() { return !options().deps.empty() || options().gnu_errors; }

// Opens `name` as fopen_file does; on success `path` is the name as opened.
std::FILE* open_as(const std::string& name, const char* mode, std::string* path) {
    std::FILE* f = dos::fopen_file(name.c_str(), mode);
    if (f && names_wanted()) *path = dos::resolve(name);
    return f;
}

// `name` opened by `open` from the current directory, else from the include
// directories when it is relative.
template <typename Open>
auto open_searched(const char* name, std::string* path, Open open) -> decltype(open(name, path)) {
    if (auto f = open(name, path)) return f;
    if (name[0] == '\0' || name[0] == '/' || name[0] == '\\') return nullptr;
    for (const std::string& dir : options().include_dirs) {
        std::string joined = dir;
        if (joined.back() != '/' && joined.back() != '\\') joined += '/';
        joined += name;
        if (auto f = open(joined, path)) return f;
    }
    return nullptr;
}

// The text file `name` (as open_as does), read in stream blocks when it
// is one of the run's own files.
dos::TextReader* open_text_as(const std::string& name, std::string* path) {
    dos::TextReader* r = new dos::TextReader;
    if (!r->open(name.c_str())) {
        delete r;
        return nullptr;
    }
    if (names_wanted()) *path = dos::resolve(name);
    for (const std::string& own : s.own) {
        if (dos::same_file(r->fd(), own.c_str())) {
            // The listing's writer puts on disk what a stream would have
            // written by the time each block is read.
            r->stream_blocks([] { stdlst.sync(); });
            break;
        }
    }
    return r;
}

// A name as GNU make reads it in a rule, as a target (before the colon)
// or as a prerequisite. A backslash goes before each character that make
// takes as a separator, a comment or a wildcard (blank, tab, ':', '#',
// '[', ']', '*', '?'), and before a '%' in a target, where it would make a
// pattern rule (in a prerequisite make reads it as it is, and a backslash
// would stay in the name); the backslashes that stand before such a
// character or at the end of the name are doubled, as make reads a run of
// them there. '$' is doubled. '=', which no backslash hides from make (it
// would read a variable assignment), is written as a function call that
// gives it. A '~' at the start, a home directory to make, is written after
// "./" (which make drops). A name that needs none of this is written as it
// is.
//
// A target that holds a '%' keeps its wildcard characters as they are:
// make reads an escaped one there through its glob, which takes the
// backslash from the '%' too and makes the rule a pattern rule, while an
// unescaped one names the file as long as no other file matches the glob.
//
// The names of a run hold no backslash (resolve() turns it into '/'). A
// line feed or a ';', which only a command-line name or an --include-dir
// can hold, cannot be written so that make reads it in a rule, and is
// written as it is.
std::string for_make(const std::string& name, bool target) {
    std::string out;
    if (!name.empty() && name[0] == '~') out = "./";
    const bool keep_wildcards = target && name.find('%') != std::string::npos;
    std::size_t backslashes = 0;  // the run of them just written
    for (char c : name) {
        if (c == '\\') {
            ++backslashes;
            out += c;
            continue;
        }
        bool wildcard = c == '[' || c == ']' || c == '*' || c == '?';
        bool quoted = c == ' ' || c == '\t' || c == ':' || c == '#' || (wildcard && !keep_wildcards) ||
                      (c == '%' && target);
        if (quoted) out.append(backslashes + 1, '\\');
        backslashes = 0;
        if (c == '$')
            out += "$$";
        else if (c == '=')
            out += "$(if ,,=)";
        else
            out += c;
    }
    out.append(backslashes, '\\');
    return out;
}

}  // namespace

void note_input(const std::string& path) {
    if (path.empty() || !s.seen.insert(path).second) return;
    s.read.push_back(path);
}

dos::TextReader* open_source(const char* name) {
    std::string path;
    origin_no_source();
    dos::TextReader* f = open_text_as(name, &path);
    if (f && names_wanted()) {
        note_input(path);
        origin_enter_source(path);
    }
    return f;
}

namespace {

// In pass 1, before the object file is made: an include file that the image,
// --deps or --symbols would replace ends the run with "keld: OUTPUT is the
// include file NAME" on standard error, status 7.
bool refused(int fd, const char* label, const char* name) {
    if (pass != 1) return false;
    std::string reason = include_clash(fd, label, name);
    if (reason.empty()) return false;
    std::fprintf(stderr, "%s\n", reason.c_str());
    return true;
}

}  // namespace

dos::TextReader* open_include(const char* name) {
    std::string path;
    dos::TextReader* f = open_searched(name, &path, open_text_as);
    if (f && refused(f->fd(), "the include file", name)) {
        delete f;
        keld_exit(EXIT_FATAL);
    }
    if (f && names_wanted()) {
        note_input(path);
        origin_enter_include(path);
    }
    return f;
}

std::FILE* open_binary_include(const char* name) {
    std::string path;
    std::FILE* f =
        open_searched(name, &path, [](const std::string& n, std::string* p) { return open_as(n, "rb", p); });
    if (f && refused(fileno(f), "the binary include file", name)) {
        std::fclose(f);
        keld_exit(EXIT_FATAL);
    }
    if (f && names_wanted()) note_input(path);
    return f;
}

void write_deps(const char* image) {
    const std::string& file = options().deps;
    if (file.empty()) return;
    std::string rule = for_make(dos::resolve(image), true) + ":";
    for (const std::string& in : s.read)
        rule += " " + for_make(in, false);
    rule += "\n";
    for (const std::string& in : s.read)
        rule += for_make(in, true) + ":\n";
    if (!dos::write_whole_file(file.c_str(), rule)) {
        dos::remove(image);
        cannot_write(file.c_str());
    }
}

void set_own_files(const std::vector<std::string>& names) { s.own = names; }

void inputs_reset() { s = State(); }
