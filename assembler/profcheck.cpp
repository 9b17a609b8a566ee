// The run's profile and the profile check.
#include "profcheck.h"

#include <cstdio>
#include <string>

#include "diagnostics.h"
#include "dosfs.h"
#include "gnuerr.h"
#include "inputs.h"
#include "options.h"
#include "profile.h"

namespace {

// The name to report when there is no profile.
std::string wanted() { return options().profile.empty() ? "INTER.PRO" : options().profile; }

// The path of the profile to read, "" when there is none.
std::string chosen() {
    const std::string& given = options().profile;
    if (given.empty()) return dos::search_path("INTER.PRO");
    return dos::is_file(given.c_str()) ? dos::resolve(given) : std::string();
}

void no_profile() {
    if (!gnu_fatalf("! Can't open profile %s", wanted().c_str()))
        std::fprintf(stderr, "! Can't open profile %s\n", wanted().c_str());
}

}  // namespace

std::string profile_path() { return chosen(); }

void load_profile() {
    std::string path = chosen();
    if (load_file(path.c_str()) >= 0) {
        note_input(path);
    } else if (!options().profile.empty()) {
        no_profile();
        keld_exit(EXIT_FATAL);
    }
}

int check_profile() {
    std::string path = chosen();
    int n = load_file(path.c_str());
    if (n < 0) {
        no_profile();
        return EXIT_FATAL;
    }
    for (const ProfileIssue& issue : profile_issues())
        std::fprintf(stderr, "%s:%ld: warning: %s\n", path.c_str(), issue.line, issue.reason.c_str());
    std::printf("%s: %d instructions\n", path.c_str(), n);
    return profile_issues().empty() ? EXIT_OK : EXIT_ERRORS;
}
