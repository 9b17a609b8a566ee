// The shipped profiles and where an installed or a built keld finds them.
#include "shipped.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "dosfs.h"

// Set by the build: the installation's profiles directory, the data
// directory relative to the prefix, the build tree's program directory and
// the source tree.
#ifndef KELD_PROFILE_DIR
#define KELD_PROFILE_DIR ""
#endif
#ifndef KELD_DATADIR
#define KELD_DATADIR "share"
#endif
#ifndef KELD_BUILD_DIR
#define KELD_BUILD_DIR ""
#endif
#ifndef KELD_SOURCE_DIR
#define KELD_SOURCE_DIR ""
#endif

namespace {

// The files of profiles/, without ".pro", in the order of --help.
const char NAMES[] = "6502 65c02 6800 8051 8080 8085";

// The directory of the running program, "" when it cannot be told.
std::string program_dir() {
    char buf[PATH_MAX];
    ssize_t got = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (got <= 0) return "";
    std::string path(buf, static_cast<std::size_t>(got));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The canonical form of the directory `dir`, "" when it does not exist.
std::string canonical(const std::string& dir) {
    if (dir.empty()) return "";
    char* real = realpath(dir.c_str(), nullptr);
    if (!real) return "";
    std::string s = real;
    std::free(real);
    return s;
}

// A name that is a plain file name: letters, digits, "_", "-" and ".", not
// beginning with "." (so no directory and no way out of one).
bool plain(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

const char* shipped_names() { return NAMES; }

std::string shipped_profile(const std::string& name) {
    if (!plain(name)) return "";
    // Found with the case of letters ignored, as every file name.
    std::string file = name + ".pro";
    std::string exe = program_dir();
    std::string dirs[3];
    if (!exe.empty()) dirs[0] = exe + "/../" + KELD_DATADIR + "/keld/profiles";
    dirs[1] = KELD_PROFILE_DIR;
    // The source tree serves the program of the build tree only.
    std::string build = canonical(KELD_BUILD_DIR);
    if (!build.empty() && build == canonical(exe) && *KELD_SOURCE_DIR)
        dirs[2] = std::string(KELD_SOURCE_DIR) + "/profiles";
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        std::string path = dir + "/" + file;
        if (dos::is_file(path.c_str())) return dos::resolve(path);
    }
    return "";
}
