// The run driver: banner, command line, the two passes over the source
// files, the progress line, the run summary and the one exit path.
#include "driver.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ctime>
#include <unistd.h>

#include "diagnostics.h"
#include "dosfs.h"
#include "gnuerr.h"
#include "encode.h"
#include "image.h"
#include "includes.h"
#include "inputs.h"
#include "listing.h"
#include "macros.h"
#include "numbers.h"
#include "object.h"
#include "options.h"
#include "origin.h"
#include "profcheck.h"
#include "profile.h"
#include "scanner.h"
#include "statements.h"
#include "symbols.h"
#include "symlist.h"

char objfn[132];
char lstfn[132];
char srcfn[132];
char tmpfn[256];
int list;
int casesens;
int pass = 1;
int err;
std::FILE* stdlst;
int rel_handle = -1;
std::FILE* outrel;
std::uint8_t* st;
std::uint8_t* mt;
std::uint8_t* mtnext;
std::uint8_t* mtend;

char line[256];
char* lp = line;
std::FILE* srcfd;
std::int32_t lin;
std::int32_t passlin;
int eom;
int defmode;
int expmode;

namespace {

// On a terminal the progress line is redrawn at most every PROGRESS_MS
// milliseconds; the state of the last line is drawn by progress_flush().
// Written to a file or a pipe, every line is written.
constexpr long PROGRESS_MS = 50;
bool progress_tty = false;
bool progress_pending = false;
long progress_last = -PROGRESS_MS;

long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Appends `text` formatted as "%12.12s" (at most 12 characters, right-aligned
// in 12 places) at `out`; returns the new end.
char* put_field12(char* out, const char* text) {
    std::size_t n = strnlen(text, 12);
    std::memset(out, ' ', 12 - n);
    std::memcpy(out + 12 - n, text, n);
    return out + 12;
}

void write_progress() {
    // The progress line is written for every line of both passes, so it is
    // put together by hand rather than through printf.
    const char* name = srcfn;
    std::size_t len = std::strlen(name);
    if (len > 12) name += len - 12;
    name = dos::base_name(name);

    char buf[128];
    char* out = buf;
    std::memcpy(out, "compiling ", 10);
    out = put_field12(out + 10, name);
    std::memcpy(out, ", Pass:", 7);
    out += 7;
    *out++ = static_cast<char>('0' + (pass % 10));
    std::memcpy(out, " line:", 6);
    out += 6;
    char digits[12];
    int nd = 0;
    std::uint32_t n = static_cast<std::uint32_t>(lin < 0 ? 0 : lin);
    do {
        digits[nd++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    for (int i = nd; i < 5; ++i) *out++ = ' ';
    while (nd) *out++ = digits[--nd];
    if (include) {
        std::memcpy(out, " include file: ", 15);
        out = put_field12(out + 15, inc_fn);
    } else {
        std::memset(out, ' ', 30);
        out += 30;
    }
    *out++ = '\r';
    fwrite_unlocked(buf, 1, static_cast<std::size_t>(out - buf), stdout);
    if (progress_tty) std::fflush(stdout);
}

const char USAGE[] =
    "Usage: KELD [-C] [-L] [object] source...\r\n-C => case sensitive\r\n-L => list\r\n";

// Set once exit_clear() is to run at the end of the run.
bool exit_registered = false;

// Set once a listing that did not reach its file has been reported.
bool listing_failure_reported = false;

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Lines a pass may process in a fuzz build.
constexpr long FUZZ_MAX_LINES = 100000;
#endif

// Flushes the listing file; false when some of it did not reach the file.
bool listing_written() { return std::fflush(stdlst) == 0 && !std::ferror(stdlst); }

void report_listing_failure() {
    std::fprintf(stderr, "! Write Error in Listing File %s\n", lstfn);
    listing_failure_reported = true;
}

// Copies at most size - 1 bytes of src into dst and ends them with a NUL.
void copy_bounded(char* dst, const char* src, std::size_t size) {
    std::size_t n = std::strlen(src);
    if (n >= size) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// `name` cut at its first '.', with `ext` appended, into `out` (132 bytes).
void with_extension(char* out, const char* name, const char* ext) {
    char buf[132];
    copy_bounded(buf, name, sizeof buf - 5);
    if (char* dot = std::strchr(buf, '.')) *dot = '\0';
    std::strcat(buf, ext);
    copy_bounded(out, buf, 132);
}

// The program's name as it was started: after the last directory separator,
// cut at the last '.'.
void program_name(const char* argv0, char* out, std::size_t size) {
    copy_bounded(out, dos::base_name(argv0 ? argv0 : "keld"), size);
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

// Closes every file that may still be open and removes the temporary object
// file. Runs on every exit path; throws nothing. Returns the exit status,
// which a symbol file that cannot be written back turns into a fatal one.
int finish(int status) {
    try {
        symbols_flush();
    } catch (const KeldExit& e) {
        status = e.status;
    }
    if (outrel) {
        object_flush();  // reports a failed byte itself and never ends the run
        std::fclose(outrel);
        outrel = nullptr;
        rel_handle = -1;
    } else if (rel_handle >= 0) {
        ::close(rel_handle);
        rel_handle = -1;
    }
    if (srcfd) std::fclose(srcfd);
    srcfd = nullptr;
    for (int i = 0; i < include && i < MAX_INCLUDE; ++i)
        if (inc_fd[i]) {
            std::fclose(inc_fd[i]);
            inc_fd[i] = nullptr;
        }
    include = 0;
    if (stdlst && stdlst != stdout) {
        // A listing that is not all on disk never ends in success, and is
        // reported on standard error: whatever was meant for it is lost.
        bool written = listing_written();
        if (std::fclose(stdlst) != 0) written = false;
        if (!written && !listing_failure_reported) {
            report_listing_failure();
            if (status == EXIT_OK) status = EXIT_ERRORS;
        }
    }
    stdlst = stdout;
    std::fflush(stdout);
    std::fflush(stderr);
    if (exit_registered) exit_clear();
    exit_registered = false;
    return status;
}

// The long options that answer without assembling (--help, --version, a bad
// option, --check-profile) end the run here, before the banner and before
// any file is touched.
void run_options(int argc, char** argv) {
    switch (options_parse(argc, argv)) {
    case OptionsResult::HELP:
        std::fputs(options_help(), stdout);
        keld_exit(EXIT_OK);
    case OptionsResult::VERSION:
        std::fputs(options_version(), stdout);
        keld_exit(EXIT_OK);
    case OptionsResult::BAD:
        std::fprintf(stderr, "%s\n%s", options_message().c_str(), USAGE);
        keld_exit(EXIT_FATAL);
    case OptionsResult::RUN:
        break;
    }
    origin_track(options().gnu_errors);
    if (options().check_profile) keld_exit(check_profile());
}

void run(int argc, char** argv) {
    run_options(argc, argv);
    char name[132];
    program_name(argc > 0 ? argv[0] : nullptr, name, sizeof name);
    std::fprintf(stderr, "\n%s Virtual Assembler, ", name);
    std::fputs("Version 1.03b\n", stderr);

    dos::remove(SYMFILE);
    load_profile();
    stdlst = stdout;
    getsw(argc, argv);
    if (objfn[0] == '\0') {
        if (!gnu_fatalf("! No object file specified")) std::fputs("\n ! No object file specified\n", stderr);
        usage();
    }
    exit_registered = true;

    if (list) {
        with_extension(lstfn, objfn, ".LST");
        std::FILE* f = dos::fopen(lstfn, "w");
        if (!f) {
            if (!gnu_fatalf("! Can't open listing file %s", lstfn))
                std::fprintf(stderr, "! Can't open listing file %s\n", lstfn);
            keld_exit(EXIT_FATAL);
        }
        stdlst = f;
    }

    pass1(argc, argv);
    pass2(argc, argv);
    // A listing that cannot be written fails the run as an object file does.
    if (list && !listing_written()) {
        report_listing_failure();
        err = 1;
    }
    write_symbol_list();

    if (err) {
        std::fputs("\a ! Error(s) detected\n", stderr);
        keld_exit(EXIT_ERRORS);
    }
    genasc();
    write_deps(objfn);
    std::fputs("\n! No error detected", stderr);
}

}  // namespace

void keld_exit(int status) {
    progress_flush();
    throw KeldExit{status};
}

int keld_main(int argc, char** argv) {
    // The progress line writes tens of bytes for every line: give the
    // standard output a large buffer unless it is a terminal.
    static bool buffered = false;
    progress_tty = isatty(STDOUT_FILENO);
    if (!buffered && !progress_tty) {
        static char outbuf[1 << 16];
        std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    }
    buffered = true;
    progress_pending = false;
    progress_last = -PROGRESS_MS;
    keld_reset();
    int status = EXIT_OK;
    try {
        run(argc, argv);
    } catch (const KeldExit& e) {
        status = e.status;
    } catch (const std::bad_alloc&) {
        // The symbol table and the lookup indexes grow on the heap; running
        // out of memory ends the run like a macro buffer that cannot be had.
        std::fputs("\n! Out of memory\n", stderr);
        status = EXIT_NOMEM;
    }
    return finish(status);
}

void keld_reset() {
    objfn[0] = lstfn[0] = srcfn[0] = tmpfn[0] = '\0';
    list = casesens = 0;
    pass = 1;
    err = 0;
    stdlst = stdout;
    rel_handle = -1;
    outrel = nullptr;
    std::free(st);
    st = nullptr;
    std::free(mt);
    mt = mtnext = mtend = nullptr;
    std::memset(line, 0, sizeof line);
    lp = line;
    srcfd = nullptr;
    lin = 0;
    passlin = 0;
    eom = defmode = expmode = 0;
    exit_registered = false;
    listing_failure_reported = false;

    diagnostics_reset();
    scanner_reset();
    profile_reset();
    symbols_reset();
    statements_reset();
    encode_reset();
    includes_reset();
    object_reset();
    listing_reset();
    macros_reset();
    options_reset();
    origin_reset();
    inputs_reset();
}

void usage() {
    // The usage text stays as it is with --error-format=gnu: it is no
    // diagnostic of a source line.
    progress_flush();
    std::fputs(USAGE, stdlst);
    keld_exit(EXIT_FATAL);
}

int extend(char* fn, const char* ext1, const char* ext2) {
    for (char* p = fn; *p; ++p)
        *p = static_cast<char>(ascii_upper(*p));
    if (const char* dot = std::strchr(fn, '.')) {
        if (std::strcmp(dot, ext2) == 0) return 1;
        if (std::strcmp(dot, ext1) == 0) return 0;
        puts2(fn, " ! Invalid extension");
        keld_exit(EXIT_FATAL);
    }
    if (std::strlen(fn) > 124) error2(fn, " ! Filename Too Long");
    std::strcat(fn, ext1);
    return 0;
}

void getsw(int argc, char** argv) {
    char arg[132];
    for (int n = 1; getarg(n, arg, 128, argc, argv) != -1; ++n) {
        if (is_long_option(arg)) continue;
        if (arg[0] == '-') {
            int c = ascii_upper(arg[1]);
            if (c == 'L')
                list = 1;
            else if (c == 'C')
                casesens = 1;
            else
                usage();
            continue;
        }
        if (extend(arg, ".ASM", ".OBJ") == 1 || objfn[0] == '\0') with_extension(objfn, arg, ".OBJ");
    }
}

void pass1(int argc, char** argv) {
    st = static_cast<std::uint8_t*>(std::calloc(1, 38));
    mt = static_cast<std::uint8_t*>(std::calloc(1, MACRO_BUFFER_SIZE));
    if (!st || !mt) keld_exit(EXIT_NOMEM);
    mtnext = mt;
    mtend = mt + MACRO_BUFFER_SIZE - 256;
    stptr = st;
    pass = 1;
    dopass(argc, argv);
}

void pass2(int argc, char** argv) {
    rel_handle = dos::create(objfn);
    if (rel_handle >= 0) {
        outrel = ::fdopen(rel_handle, "wb");
        if (!outrel) {
            ::close(rel_handle);
            rel_handle = -1;
        }
    }
    if (!outrel) {
        std::fputs("Can't open object file", stderr);
        keld_exit(EXIT_ERRORS);
    }
    putname();
    putent();
    putsz();
    pass = 2;
    dopass(argc, argv);
    putexs();
    putend();
    if (!object_flush() || outrel_failed || std::ferror(outrel)) err = 1;
    std::fclose(outrel);
    outrel = nullptr;
    rel_handle = -1;
}

void exit_clear() {
    if (tmpfn[0]) dos::remove(tmpfn);
}

namespace {

// One line through the macro processor, the label, instruction and
// directive handlers, framed by the listing and the error report; then the
// lines of a macro replay that it starts.
void process_line() {
    for (;;) {
        ++lin;
        ++passlin;
        lerr = 0;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // Fuzz builds only: include files that include others many times
        // each multiply into more lines than a fuzzer can wait for.
        if (passlin > FUZZ_MAX_LINES) error("! Too many lines for a fuzz build");
#endif
        progress_line();
        part1 = 0;
        begline();

        lp = getsym(line, 0);
        int mop = macop();
        if (mop == 0 && gotnam) {
            lp = skip(1, line);
            mop = macop();
        }

        if (defmode) {
            if (mop == 10) defmode = 0;
            if (pass == 1) putmac();
        } else if (mop == 11) {
            expmode = 1;
            origin_call(lp);
            putparm();
            dolabel();
        } else if (mop == 9) {
            // A definition cannot start inside a replay: its recording would
            // share the free space that holds the running replay's parameters.
            if (expmode) {
                symerr();
            } else {
                defmode = 1;
                if (pass == 1) newmac();
            }
        } else if (mop == 10) {
            expmode = 0;
        } else {
            if (expmode) replace();
            dolabel();
            if (!domach()) doasm();
        }

        endline();
        if (pass == 2) gripe();
        if (!expmode) return;
        getmac();
    }
}

}  // namespace

void dopass(int argc, char** argv) {
    loc = 0;
    lin = 0;
    passlin = 0;
    lpage = 0;
    mlnext = 0;
    lline = 100;
    for (int n = 1; getarg(n, srcfn, 128, argc, argv) != -1; ++n) {
        if (srcfn[0] == '-') continue;
        if (extend(srcfn, ".ASM", ".OBJ") == 1) continue;
        // A directory or a device is no source file.
        srcfd = open_source(srcfn);
        if (!srcfd) {
            if (!gnu_fatalf("! Can't open source file %s", srcfn))
                std::fprintf(stderr, "\n%s(%d): ! Can't open source file %s\n", srcfn, static_cast<int>(lin),
                         srcfn);
            keld_exit(EXIT_FATAL);
        }
        for (;;) {
            eom = 0;
            while (!eom) {
                int got = dos::fgets_text(line, sizeof line, srcfd);
                origin_line_read(line, got);
                if (got < 0) error("! Missing END in source file");
                process_line();
            }
            std::fclose(srcfd);
            srcfd = nullptr;
            if (!include) break;
            dopopinc();
        }
    }
    progress_flush();
}

void dopopinc() {
    --include;
    srcfd = inc_fd[include];
    inc_fd[include] = nullptr;
    lin = inc_lin[include];
    origin_leave_include();
}

void progress_line() {
    if (options().quiet) return;
    if (progress_tty) {
        long now = now_ms();
        if (now - progress_last < PROGRESS_MS) {
            progress_pending = true;
            return;
        }
        progress_last = now;
    }
    progress_pending = false;
    write_progress();
}

void progress_flush() {
    if (progress_pending) {
        progress_pending = false;
        write_progress();
    }
}

std::int32_t getint(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 |
                                     static_cast<std::uint32_t>(p[3]) << 24);
}

void putint(std::uint8_t* p, std::int32_t v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}
