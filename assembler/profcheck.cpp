// The run's profile and the profile check.
#include "profcheck.h"

#include <cstdio>
#include <string>

#include "diagnostics.h"
#include "dosfs.h"
#include "gnuerr.h"
#include "inputs.h"
#include "numbers.h"
#include "options.h"
#include "profile.h"
#include "shipped.h"

namespace {

// The name to report when there is no profile.
std::string wanted() { return options().profile.empty() ? "INTER.PRO" : options().profile; }

// The path of the profile to read, "" when there is none: INTER.PRO by the
// search rule, or the file of --profile, or else the shipped profile of that
// name.
std::string chosen() {
    const std::string& given = options().profile;
    if (given.empty()) return dos::search_path("INTER.PRO");
    if (dos::is_file(given.c_str())) return dos::resolve(given);
    return shipped_profile(given);
}

void no_profile() {
    if (!gnu_fatalf("! Can't open profile %s", wanted().c_str()))
        std::fprintf(stderr, "! Can't open profile %s\n", wanted().c_str());
}

// What the run tells once about a profile that explains its Bad Operations,
// after the first line that gets one (a run that needs no instruction,
// with directives only, says nothing): that there is no profile, or that a
// mnemonic is in the part of it that was not loaded.
struct Explain {
    std::string path;            // the profile read
    std::string missing;         // the warning when no instruction is known, "" when none
    bool missing_told = false;   // the warning was written
    bool unloaded_told = false;  // the note on an unloaded mnemonic was written
};
Explain explain;

// Both write after the line's error report, which reaches the standard
// output first, so that the two stay in order when they share a file.
void tell_missing() {
    if (explain.missing.empty() || explain.missing_told) return;
    explain.missing_told = true;
    std::fflush(stdout);
    std::fprintf(stderr, "keld: warning: %s\n", explain.missing.c_str());
}

// A line got Bad Operation for `word`.
void explain_operation(const std::string& word) {
    tell_missing();
    const ProfileStop& stop = profile_stop();
    if (explain.unloaded_told || stop.line == 0) return;
    std::string mnemonic = word;
    for (char& c : mnemonic)
        c = static_cast<char>(ascii_upper(c));
    long at = profile_unloaded(mnemonic);
    if (at == 0) return;
    explain.unloaded_told = true;
    std::fflush(stdout);
    std::string where = at == stop.line
                            ? "where loading stopped"
                            : "after line " + std::to_string(stop.line) + " where loading stopped";
    std::string text = mnemonic + " is on line " + std::to_string(at) + " of " + explain.path + ", " + where +
                       " (" + stop.why + "); run keld --check-profile";
    if (gnu_format())
        std::fprintf(stderr, "%s:%ld: note: %s\n", explain.path.c_str(), stop.line, text.c_str());
    else
        std::fprintf(stderr, "keld: note: %s\n", text.c_str());
}

}  // namespace

std::string profile_path() { return chosen(); }

void load_profile() {
    explain = Explain();
    set_operation_note(explain_operation);
    std::string path = chosen();
    if (load_file(path.c_str()) >= 0) {
        note_input(path);
        explain.path = path;
        return;
    }
    if (!options().profile.empty()) {
        no_profile();
        keld_exit(EXIT_FATAL);
    }
    explain.missing = path.empty()
                          ? "no INTER.PRO in the current directory or on PATH: no instruction is known "
                            "(see --profile)"
                          : "cannot read " + path + ": no instruction is known (see --profile)";
}

int check_profile() {
    std::string path = chosen();
    int n = load_file(path.c_str());
    if (n < 0) {
        no_profile();
        return EXIT_FATAL;
    }
    for (const ProfileIssue& issue : profile_issues())
        std::fprintf(stderr, "%s:%ld: %s: %s\n", path.c_str(), issue.line, issue.note ? "note" : "warning",
                     issue.reason.c_str());
    std::printf("%s: %d instructions\n", path.c_str(), n);
    // Notes alone leave the profile clean.
    for (const ProfileIssue& issue : profile_issues())
        if (!issue.note) return EXIT_ERRORS;
    return EXIT_OK;
}
