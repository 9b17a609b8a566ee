// Fuzz target for the assembler: the input is split into a profile and up to
// four source files, which are written into private temporary directories;
// whole assemblies then run there, with and without the long options, and
// are checked against each other (abort on a failure).
//
// Input layout: the first byte selects the switches and the file layout, the
// rest is split at each line "=====\n" into INTER.PRO, then A.ASM, B.ASM,
// C.ASM, D.ASM. Files not named on the command line can still be reached
// through INCLUDE and BINCLUDE. The bits of the first byte:
//   0    -C
//   1-2  the number of command-line sources, 1 to 4 (A.ASM, B.ASM, ...)
//   3    -L in the two runs that are compared
//   4-5  the profile of the run with long options: 0 KELD.PRF in INC
//        (--profile=INC/KELD.PRF), 1 KELD.PRF beside the sources
//        (--profile=keld.prf), 2 INTER.PRO itself (--profile=INTER.PRO),
//        3 INTER.PRO in INC only (--profile=inc/inter.pro)
//   6    the sources that are not on the command line stay beside the others
//        instead of going into INC
//   7    the long options after the sources instead of before the object
//        name, with two include directories (one that does not exist)
//
// The runs, each in a directory cleared before the input's first run:
//   1. plain, in PLAIN:  keld [-C] [-L] OUT.OBJ A.ASM ...
//   2. long, in LONG:    the same with --quiet --error-format=gnu
//      --deps=DEPS.MK --symbols=SYMS.TXT --include-dir=... --profile=...
//   3. plain again, in PLAIN, with -L the other way round (so that every
//      input runs with and without a listing, as before);
//   4. --check-profile --profile=... in LONG, --check-profile in PLAIN.
// LONG holds the command-line sources (and the profile unless it is in INC),
// LONG/INC the other files; PLAIN holds every file, and INC as LONG has it.
// So every relative name that the long run finds, directly or through the
// include directory, names the same bytes in PLAIN, and every name that it
// cannot find cannot be found in PLAIN either.
//
// Checks:
//   - runs 1 and 2 end with the same status and leave the same image, object
//     file and listing (each byte for byte, or both absent), unless a source
//     opened a file by an absolute name or through "..": such a name reaches
//     the same place from both directories (the other run's files, or a
//     moved file through /proc/self/cwd), so the runs legitimately differ;
//   - run 2's image and its dependency file exist exactly when its status
//     is 0; its symbol file exists after a run of status 0, never after a
//     fatal stop (status 6 or 7) and always after line errors (status 1 with
//     the object file kept: pass 2 completed);
//   - --check-profile ends with status 0 or 1 (the profile exists, so never
//     7), the same for the profile under its two names, and leaves its
//     directory as it was.
// The temporary directories are removed when the process exits.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver.h"

namespace dos {
class TextReader;
}

namespace {

std::string root;       // /tmp/keldfuzzXXXXXX
std::string plain_dir;  // root/PLAIN
std::string long_dir;   // root/LONG

// Set once a source opened a file by an absolute name or through "..".
bool far_name = false;

void fail(const char* what) {
    std::fprintf(stderr, "keld_fuzz: check failed: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// A name that begins at the root, or that has a component "..", with '/'
// and '\' both separating components, as the assembler reads names.
bool is_far(const char* name) {
    if (name[0] == '/' || name[0] == '\\') return true;
    for (const char* p = name; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return true;
        p = *end ? end + 1 : end;
    }
    return false;
}

void note_name(const char* name) {
    if (name && is_far(name)) far_name = true;
}

}  // namespace

// The assembler opens every source, include and binary include file through
// these two functions; fuzz/CMakeLists.txt links keld_fuzz with
// -Wl,--wrap for both, so that the names they are given are seen here.
extern "C" {
bool __real__ZN3dos10TextReader4openEPKc(dos::TextReader* reader, const char* name);
std::FILE* __real__ZN3dos10fopen_fileEPKcS1_(const char* name, const char* mode);

bool __wrap__ZN3dos10TextReader4openEPKc(dos::TextReader* reader, const char* name) {
    note_name(name);
    return __real__ZN3dos10TextReader4openEPKc(reader, name);
}

std::FILE* __wrap__ZN3dos10fopen_fileEPKcS1_(const char* name, const char* mode) {
    note_name(name);
    return __real__ZN3dos10fopen_fileEPKcS1_(name, mode);
}
}

namespace {

void write_file(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The whole file into `text`; false when it does not exist.
bool read_file(const char* name, std::string* text) {
    text->clear();
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return false;
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, got);
    std::fclose(f);
    return true;
}

bool exists(const char* name) { return access(name, F_OK) == 0; }

// Removes the plain files of directory `dir` (the assembler creates no
// directories); the directories PLAIN, LONG and their INC stay.
void clear_dir(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) std::abort();
    while (struct dirent* e = readdir(d)) {
        std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
    }
    closedir(d);
}

// The names in the current directory.
std::set<std::string> entries() {
    std::set<std::string> names;
    DIR* d = opendir(".");
    if (!d) std::abort();
    while (struct dirent* e = readdir(d))
        names.insert(e->d_name);
    closedir(d);
    return names;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

void remove_root() {
    if (!root.empty()) nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

int keld(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return keld_main(static_cast<int>(args.size()), argv.data());
}

void enter(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) std::abort();
}

// What a run left in the current directory.
struct Outcome {
    int status;
    bool has_image, has_object, has_listing;
    std::string image, object, listing;
};

Outcome outcome(int status) {
    Outcome o;
    o.status = status;
    o.has_image = read_file("OUT.BIN", &o.image);
    o.has_object = read_file("OUT.OBJ", &o.object);
    o.has_listing = read_file("OUT.LST", &o.listing);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/keldfuzzXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    std::atexit(remove_root);
    plain_dir = root + "/PLAIN";
    long_dir = root + "/LONG";
    for (const std::string& d : {plain_dir, plain_dir + "/INC", long_dir, long_dir + "/INC"})
        if (mkdir(d.c_str(), 0700) != 0) std::abort();
    // The progress line would only slow the fuzzer down; standard error stays
    // open for the fuzzer's own reports.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    setenv("SOURCE_DATE_EPOCH", "920617449", 1);
    setenv("PATH", "/nonexistent", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> parts;
    const std::string sep = "=====\n";
    std::size_t pos = 0;
    while (parts.size() < 4) {
        std::size_t next = rest.find(sep, pos);
        if (next == std::string::npos) break;
        parts.push_back(rest.substr(pos, next - pos));
        pos = next + sep.size();
    }
    parts.push_back(rest.substr(pos));

    const bool cased = flags & 1;
    const int nsources = ((flags >> 1) & 3) + 1;
    const bool listed = flags & 8;
    const int profile_choice = (flags >> 4) & 3;
    const bool others_beside = flags & 0x40;
    const bool options_last = flags & 0x80;

    // The layout: each file in LONG or LONG/INC; PLAIN holds them all, and
    // a copy of LONG/INC.
    static const char* const names[] = {"INTER.PRO", "A.ASM", "B.ASM", "C.ASM", "D.ASM"};
    for (const std::string& d : {plain_dir, plain_dir + "/INC", long_dir, long_dir + "/INC"})
        clear_dir(d);
    auto place = [](const std::string& name, const std::string& text, bool in_inc) {
        write_file(plain_dir + "/" + name, text);
        if (in_inc) write_file(plain_dir + "/INC/" + name, text);
        write_file(long_dir + (in_inc ? "/INC/" : "/") + name, text);
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool in_inc = i == 0 ? profile_choice == 3 : static_cast<int>(i) > nsources && !others_beside;
        place(names[i], parts[i], in_inc);
    }
    static const char* const profile_args[] = {"--profile=INC/KELD.PRF", "--profile=keld.prf",
                                               "--profile=INTER.PRO", "--profile=inc/inter.pro"};
    if (profile_choice < 2) place("KELD.PRF", parts[0], profile_choice == 0);

    std::vector<std::string> long_options = {"--quiet", "--error-format=gnu", "--deps=DEPS.MK",
                                             "--symbols=SYMS.TXT"};
    if (options_last) {
        long_options.push_back("--include-dir=NOWHERE");
        long_options.push_back("--include-dir=inc");
    } else {
        long_options.push_back("--include-dir=INC/");
    }
    long_options.push_back(profile_args[profile_choice]);

    auto command = [&](bool listing, bool with_options) {
        std::vector<std::string> args = {"keld"};
        if (with_options && !options_last) args.insert(args.end(), long_options.begin(), long_options.end());
        if (cased) args.push_back("-C");
        if (listing) args.push_back("-L");
        args.push_back("OUT.OBJ");
        for (int i = 0; i < nsources; ++i)
            args.push_back(names[i + 1]);
        if (with_options && options_last) args.insert(args.end(), long_options.begin(), long_options.end());
        return args;
    };

    // The runs happen inside the private directories; the fuzzer's own paths
    // (corpus, artifacts) stay relative to the directory it was started in.
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0) std::abort();
    far_name = false;

    enter(plain_dir);
    const Outcome plain = outcome(keld(command(listed, false)));

    enter(long_dir);
    const Outcome with = outcome(keld(command(listed, true)));
    const bool deps = exists("DEPS.MK"), symbols = exists("SYMS.TXT");

    if (!far_name) {
        if (plain.status != with.status) {
            std::fprintf(stderr, "keld_fuzz: status %d without the long options, %d with them\n",
                         plain.status, with.status);
            fail("the long options change the status");
        }
        check(plain.has_image == with.has_image && plain.image == with.image,
              "the long options change the image");
        check(plain.has_object == with.has_object && plain.object == with.object,
              "the long options change the object file");
        check(plain.has_listing == with.has_listing && plain.listing == with.listing,
              "the long options change the listing");
    }
    check(with.has_image == (with.status == 0), "image and status disagree with the long options");
    check(deps == (with.status == 0), "--deps: the file and the status disagree");
    if (with.status == 0) check(symbols, "--symbols: no file after a run of status 0");
    if (with.status == 6 || with.status == 7) check(!symbols, "--symbols: a file after a fatal stop");
    if (with.status == 1 && with.has_object) check(symbols, "--symbols: no file after line errors");

    // Without and with a listing, as the harness always ran each input.
    enter(plain_dir);
    keld(command(!listed, false));

    // The profile check: in LONG under the name the run used, in PLAIN as
    // INTER.PRO from the current directory.
    enter(long_dir);
    std::set<std::string> before = entries();
    const int checked_long = keld({"keld", "--check-profile", profile_args[profile_choice]});
    check(entries() == before, "--check-profile touched a file");
    enter(plain_dir);
    before = entries();
    const int checked_plain = keld({"keld", "--check-profile"});
    check(entries() == before, "--check-profile touched a file");
    check(checked_long == 0 || checked_long == 1,
          "--check-profile --profile=FILE: a status other than 0 or 1");
    check(checked_plain == 0 || checked_plain == 1, "--check-profile: a status other than 0 or 1");
    check(checked_long == checked_plain,
          "--check-profile: another status for the profile under another name");

    if (fchdir(home) != 0) std::abort();
    close(home);
    return 0;
}
