// Fuzz target for the assembler: the input is split into a profile and up to
// four source files, which are written into a private temporary directory;
// a whole assembly then runs there twice, without and with a listing.
//
// Input layout: the first byte selects the switches (bit 0 adds -C) and the
// number of command-line sources (bits 1-2, 1 to 4); the rest is split at
// each line "=====\n" into INTER.PRO, then A.ASM, B.ASM, C.ASM, D.ASM. Files
// not named on the command line can still be reached through INCLUDE and
// BINCLUDE.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"

namespace {

std::string workdir;

void write_file(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Removes what the last run left in the working directory (plain files only:
// the assembler creates no directories).
void clear_dir() {
    DIR* d = opendir(".");
    if (!d) std::abort();
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) unlink(e->d_name);
    closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/keldfuzzXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    workdir = tmpl;
    // The progress line would only slow the fuzzer down; standard error stays
    // open for the fuzzer's own reports.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    setenv("SOURCE_DATE_EPOCH", "920617449", 1);
    setenv("PATH", "/nonexistent", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    int flags = data[0];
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

    // The run happens inside the private directory; the fuzzer's own paths
    // (corpus, artifacts) stay relative to the directory it was started in.
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || chdir(workdir.c_str()) != 0) std::abort();

    static const char* const names[] = {"INTER.PRO", "A.ASM", "B.ASM", "C.ASM", "D.ASM"};
    clear_dir();
    for (std::size_t i = 0; i < parts.size(); ++i)
        write_file(names[i], parts[i]);

    int nsources = ((flags >> 1) & 3) + 1;
    for (int listing = 0; listing < 2; ++listing) {
        std::vector<std::string> args = {"keld"};
        if (flags & 1) args.push_back("-C");
        if (listing) args.push_back("-L");
        args.push_back("OUT.OBJ");
        for (int i = 0; i < nsources; ++i)
            args.push_back(names[i + 1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        keld_main(static_cast<int>(args.size()), argv.data());
    }
    if (fchdir(home) != 0) std::abort();
    close(home);
    return 0;
}
