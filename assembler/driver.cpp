// The run driver: banner, command line, the two passes over the source
// files, the run summary and the one exit path.
#include "driver.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include <unistd.h>

#include "clock.h"
#include "diagnostics.h"
#include "dirlock.h"
#include "dosfs.h"
#include "encode.h"
#include "gnuerr.h"
#include "image.h"
#include "includes.h"
#include "inputs.h"
#include "listing.h"
#include "macros.h"
#include "numbers.h"
#include "object.h"
#include "options.h"
#include "origin.h"
#include "outfile.h"
#include "outputs.h"
#include "profcheck.h"
#include "profile.h"
#include "progress.h"
#include "scanner.h"
#include "state.h"
#include "statements.h"
#include "symbols.h"
#include "symlist.h"

namespace {

const char USAGE[] = "Usage: KELD [-C] [-L] [object] source...\r\n-C => case sensitive\r\n-L => list\r\n";

// The command-line argument that getsw() hands to extend(), as typed
// (extend() upper-cases its copy), for the note of an invalid extension.
std::string typed_name;

// After " ! Invalid extension" for `fn`: when its first '.' is in a
// directory part, how to name the file instead.
void extension_note(const char* fn) {
    const char* dot = std::strchr(fn, '.');
    const char* sep = std::strrchr(fn, '/');
    if (const char* back = std::strrchr(fn, '\\')) sep = sep && sep > back ? sep : back;
    if (!dot || !sep || dot > sep) return;
    std::string name = typed_name.size() == std::strlen(fn) ? typed_name : std::string(fn);
    std::size_t cut = static_cast<std::size_t>(sep - fn) + 1;
    stdlst.flush();
    std::fprintf(stderr,
                 "keld: note: the extension is taken from the first '.' of the whole name; run keld in the "
                 "file's directory (cd %s && keld %s)\n",
                 name.substr(0, cut).c_str(), name.substr(cut).c_str());
}

// Set once exit_clear() is to run at the end of the run.
bool exit_registered = false;

// Set once a listing that did not reach its file has been reported.
bool listing_failure_reported = false;

// The locks on the current directory and on every directory the run writes
// into, held from before the symbol file is removed until the run's files
// are closed: runs that share a directory (and so keldsym.sym, or an object
// file, an image or a listing there) take turns.
dos::DirLock dirlock;

// The object file's place in the interrupt handler's list while pass 2
// writes it, or -1: an interrupted run removes it, as it removes the image
// under its temporary name.
int object_slot = -1;

// Where pass 1 ended: pass 2 must end there too.
std::int32_t pass1_end = 0;

// Set while the last source file of the command line is read: its END is
// the end of the pass.
bool last_source = false;

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Lines a pass may process in a fuzz build.
constexpr long FUZZ_MAX_LINES = 100000;
#endif

// Flushes the listing file; false when some of it did not reach the file.
bool listing_written() { return stdlst.flush(); }

void report_listing_failure() {
    std::fprintf(stderr, "! Write Error in Listing File %s\n", lstfn);
    listing_failure_reported = true;
}

// The program's name as it was started: after the last directory separator,
// cut at the last '.'.
void program_name(const char* argv0, char* out, std::size_t size) {
    std::snprintf(out, size, "%s", dos::base_name(argv0 ? argv0 : "keld"));
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

// Closes every file that may still be open and removes the temporary object
// file. Runs on every exit path; throws nothing. Returns the exit status,
// which a symbol file that cannot be written back turns into a fatal one.
int finish(int status) {
    // From here the run ends on its own path, which keeps the object file or
    // removes it as the outcome asks.
    dos::forget_on_interrupt(object_slot);
    object_slot = -1;
    try {
        symbols_flush();
    } catch (const KeldExit& e) {
        status = e.status;
    }
    if (rel_handle >= 0) {
        object_flush();  // reports a failed byte itself and never ends the run
        ::close(rel_handle);
        rel_handle = -1;
    }
    delete srcfd;
    srcfd = nullptr;
    for (int i = 0; i < include && i < MAX_INCLUDE; ++i) {
        delete inc_fd[i];
        inc_fd[i] = nullptr;
    }
    include = 0;
    if (stdlst.stream() && stdlst.stream() != stdout) {
        // A listing that is not all on disk never ends in success, and is
        // reported on standard error: whatever was meant for it is lost.
        bool written = stdlst.close();
        if (!written && !listing_failure_reported) {
            report_listing_failure();
            if (status == EXIT_OK) status = EXIT_ERRORS;
        }
    }
    stdlst.attach(stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    if (exit_registered) exit_clear();
    exit_registered = false;
    dirlock.release();
    return status;
}

// The long options that answer without assembling (--help, --version, a bad
// option, --check-profile) end the run here, before the banner and before
// any file is touched.
void run_options(int argc, char** argv) {
    OptionsResult result = options_parse(argc, argv);
    if (result == OptionsResult::HELP || result == OptionsResult::VERSION) {
        std::fputs(result == OptionsResult::HELP ? options_help() : options_version(), stdout);
        keld_exit(EXIT_OK);
    }
    if (result == OptionsResult::BAD) {
        std::fprintf(stderr, "%s\n%s", options_message().c_str(), USAGE);
        keld_exit(EXIT_FATAL);
    }
    origin_track(options().gnu_errors);
    if (options().check_profile) keld_exit(check_profile());
}

// What extend() finds a name to be when it stops the run.
constexpr int NAME_BAD_EXTENSION = -1;
constexpr int NAME_TOO_LONG = -2;

// extend() without its stops: NAME_BAD_EXTENSION or NAME_TOO_LONG (the name
// upper-cased, nothing appended) where extend() would stop the run.
int name_kind(char* fn, const char* ext1, const char* ext2) {
    for (char* p = fn; *p; ++p)
        *p = static_cast<char>(ascii_upper(*p));
    if (const char* dot = std::strchr(fn, '.')) {
        if (std::strcmp(dot, ext2) == 0) return 1;
        if (std::strcmp(dot, ext1) == 0) return 0;
        return NAME_BAD_EXTENSION;
    }
    if (std::strlen(fn) > 124) return NAME_TOO_LONG;
    std::strcat(fn, ext1);
    return 0;
}

// The classic command line as getsw reads it.
struct CommandLine {
    bool list = false;
    bool casesens = false;
    char obj[132] = "";
    std::vector<std::string> sources;  // upper case, with their extension
};

// Reads the command line into `cl`. Where it stops the run (a bad switch, a
// bad name), `report` says why and ends the run; without `report` the
// result is false.
bool read_command_line(int argc, char** argv, CommandLine* cl, bool report) {
    char arg[132];
    for (int n = 1; getarg(n, arg, 128, argc, argv) != -1; ++n) {
        if (is_long_option(arg)) continue;
        if (arg[0] == '-') {
            int c = ascii_upper(arg[1]);
            if (c == 'L')
                cl->list = true;
            else if (c == 'C')
                cl->casesens = true;
            else if (report)
                usage();
            else
                return false;
            continue;
        }
        if (report) typed_name = arg;
        int kind = report ? extend(arg, ".ASM", ".OBJ") : name_kind(arg, ".ASM", ".OBJ");
        if (kind < 0) return false;
        if (kind == 0) cl->sources.emplace_back(arg);
        if (kind == 1 || cl->obj[0] == '\0') with_extension(cl->obj, arg, ".OBJ");
    }
    return true;
}

// Takes the locks of the directories the run writes into, then refuses,
// before anything is written (not even keldsym.sym removed), a run whose
// output would be one of its sources, its profile or another of its outputs:
// "keld: OUTPUT is INPUT" on standard error, status 7. The names are those
// that getsw will take; a command line that getsw will stop at gets its own
// message there.
void refuse_shared_files(int argc, char** argv) {
    CommandLine cl;
    bool valid = read_command_line(argc, argv, &cl, false);
    outputs_name(SYMFILE, valid ? cl.obj : "", cl.list);
    // Without a lock (a directory that cannot be opened) the run goes on as
    // runs did before there was one.
    dirlock.acquire_all(output_dirs());
    if (!valid || !cl.obj[0]) return;
    std::vector<RunFile> inputs;
    for (const std::string& source : cl.sources)
        inputs.push_back({source, "the source file " + source});
    std::string profile = profile_path();
    if (!profile.empty()) inputs.push_back({profile, "the profile " + profile});
    std::string reason = outputs_clash(inputs);
    if (reason.empty()) return;
    std::fprintf(stderr, "%s\n", reason.c_str());
    keld_exit(EXIT_FATAL);
}

void run(int argc, char** argv) {
    run_options(argc, argv);
    char name[132];
    program_name(argc > 0 ? argv[0] : nullptr, name, sizeof name);
    // --quiet: a run that succeeds writes nothing, one that fails only its
    // errors and its summary.
    const bool quiet = options().quiet;
    if (!quiet) std::fprintf(stderr, "\n%s Virtual Assembler, Version 1.03b\n", name);
    if (dos::source_date_epoch() == dos::EpochSetting::invalid)
        std::fprintf(stderr,
                     "%s: warning: SOURCE_DATE_EPOCH is not a decimal number of seconds in the years "
                     "1970 to 9999; the current time is used\n",
                     name);

    refuse_shared_files(argc, argv);
    dos::remove(SYMFILE);
    load_profile();
    stdlst.attach(stdout);
    getsw(argc, argv);
    if (objfn[0] == '\0') {
        if (!gnu_fatalf("! No object file specified")) std::fputs("\n ! No object file specified\n", stderr);
        usage();
    }
    exit_registered = true;

    if (list) {
        with_extension(lstfn, objfn, ".LST");
        std::FILE* f = dos::fopen_rewrite(lstfn);
        if (!f) {
            if (!gnu_fatalf("! Can't open listing file %s", lstfn))
                std::fprintf(stderr, "! Can't open listing file %s\n", lstfn);
            keld_exit(EXIT_FATAL);
        }
        // Held in a large buffer unless the file is also one that the run
        // writes otherwise (a standard stream, the object or symbol file),
        // where the moments of its writes decide what the file holds.
        bool shared = dos::same_file(fileno(f), objfn) || dos::same_file(fileno(f), SYMFILE);
        for (int std_fd = 0; std_fd <= 2; ++std_fd)
            if (dos::same_file(fileno(f), std_fd)) shared = true;
        stdlst.adopt(f, !shared);
    }
    // The files the run writes in place, which a source may also read.
    std::vector<std::string> own{SYMFILE, objfn};
    if (list) own.push_back(lstfn);
    set_own_files(own);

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
    genasc(&object_written());
    // genasc() removed the object file; the exit path would only try again.
    tmpfn[0] = '\0';
    write_deps(objfn);
    if (quiet) return;
    std::fputs("\n! No error detected", stderr);
    // The message has no line end of its own; on a terminal one is added so
    // that the shell's prompt starts on a line of its own. Written to a file
    // or a pipe, the bytes stay as they are.
    if (isatty(STDERR_FILENO)) std::fputc('\n', stderr);
}

}  // namespace

int keld_main(int argc, char** argv) {
    progress_start();
    keld_reset();
    set_console_flush(progress_flush);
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
    state_reset();
    exit_registered = false;
    listing_failure_reported = false;
    typed_name.clear();
    pass1_end = 0;
    last_source = false;
    scanner_reset();
    profile_reset();
    set_operation_note(nullptr);
    symbols_reset();
    statements_reset();
    object_reset();
    listing_reset();
    macros_reset();
    options_reset();
    origin_reset();
    inputs_reset();
    outputs_reset();
}

void usage() {
    // The usage text stays as it is with --error-format=gnu: it is no
    // diagnostic of a source line.
    progress_flush();
    stdlst.puts(USAGE);
    stdlst.flush();
    std::fputs("keld: see keld --help for the long options\n", stderr);
    keld_exit(EXIT_FATAL);
}

int extend(char* fn, const char* ext1, const char* ext2) {
    int kind = name_kind(fn, ext1, ext2);
    if (kind == NAME_BAD_EXTENSION) {
        puts2(fn, " ! Invalid extension");
        extension_note(fn);
        keld_exit(EXIT_FATAL);
    }
    if (kind == NAME_TOO_LONG) error2(fn, " ! Filename Too Long");
    return kind;
}

void getsw(int argc, char** argv) {
    CommandLine cl;
    std::snprintf(cl.obj, sizeof cl.obj, "%s", objfn);
    read_command_line(argc, argv, &cl, true);
    if (cl.list) list = 1;
    if (cl.casesens) casesens = 1;
    std::snprintf(objfn, sizeof objfn, "%s", cl.obj);
}

void pass1(int argc, char** argv) {
    bool got_symbol = symbols_alloc();
    bool got_buffer = macros_alloc(MACRO_BUFFER_SIZE);
    if (!got_symbol || !got_buffer) keld_exit(EXIT_NOMEM);
    pass = 1;
    dopass(argc, argv);
    pass1_end = loc;
}

void pass2(int argc, char** argv) {
    // The object file's name is looked up once, for both.
    std::string object_path = dos::resolve(objfn);
    object_slot = dos::remove_on_interrupt(object_path.c_str());
    rel_handle = dos::create_resolved(object_path);
    if (rel_handle < 0) {
        // Quiet runs end every message with a line feed.
        std::fputs(options().quiet ? "Can't open object file\n" : "Can't open object file", stderr);
        keld_exit(EXIT_ERRORS);
    }
    putname();
    putsz();
    pass = 2;
    dopass(argc, argv);
    putexs();
    putend(end_address());
    if (!object_flush() || outrel_failed) err = 1;
    ::close(rel_handle);
    rel_handle = -1;
}

void exit_clear() {
    if (tmpfn[0]) dos::remove(tmpfn);
}

namespace {

// True when no source file follows argument n of the command line.
bool no_source_after(int n, int argc, char** argv) {
    char name[132];
    for (int k = n + 1; getarg(k, name, 128, argc, argv) != -1; ++k)
        if (name[0] != '-' && extend(name, ".ASM", ".OBJ") == 0) return false;
    return true;
}

// One line through the macro processor, the label, instruction and
// directive handlers, framed by the listing and the error report; then the
// lines of a macro replay that it starts. True when the line held no
// statement (a blank or comment line).
bool process_line() {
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
        begline();

        FirstField field = first_field();
        const char end = *field.lead.end;
        const bool empty = !field.lead.name() && (end == '\n' || end == ';' || end == '\0');
        int mop = classify(field);
        if (defmode) {
            if (mop == MAC_ENDM) defmode = 0;
            if (pass == 1) putmac();
        } else if (mop == MAC_CALL) {
            expmode = 1;
            origin_call(lp);
            putparm();
            dolabel(field);
        } else if (mop == MAC_MACRO) {
            // A definition cannot start inside a replay: its recording would
            // share the free space that holds the running replay's parameters.
            if (expmode) {
                symerr(stsym_name());
            } else {
                defmode = 1;
                if (pass == 1)
                    newmac(field.lead);
                else
                    macname(field.lead);  // pass 2 reports a MACRO line without a valid name
            }
        } else if (mop == MAC_ENDM) {
            expmode = 0;
        } else {
            if (expmode) {
                // A replayed line gets its parameters, and its first field
                // is found again.
                replace();
                field = first_field();
            }
            dolabel(field);
            if (!domach(field)) doasm(field);
        }

        // The last line of the pass (the main source's END, or the end of
        // the replay that held it) must leave the location where pass 1
        // ended.
        if (pass == 2 && eom && !include && !expmode && last_source && loc != pass1_end) phserr();
        endline();
        if (pass == 2) gripe();
        if (!expmode) return empty;
        getmac();
    }
}

// The line feeds among the 64 bytes at `p`, a bit each (bit i for p[i]).
// The reader's slack lets 64 bytes from any place before the end of what
// it has read be read.
inline std::uint64_t lf_bits(const char* p) {
    static_assert(dos::TextReader::SLACK >= 64, "64 bytes are read at a time");
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint64_t>(dos::line_feeds16(p + 16 * i)) << (16 * i);
    return bits;
}

// Whether the line from `p` to its line feed `lf` holds no statement:
// blanks (spaces and tabs), then its end or a comment. A CR directly before
// the line feed is dropped by the reader.
inline bool quiet_text(const char* p, const char* lf) {
    while (p < lf && (*p == ' ' || *p == '\t'))
        ++p;
    return p == lf || *p == ';' || (*p == '\r' && p + 1 == lf);
}

// The run of lines from `p` on that hold no statement, lie whole before
// `end` and are short enough for the reader to give whole (`longest` bytes
// with the line feed); just one when `one`. Returns the end of the run,
// its count in *count, and in *last the length of its last line.
//
// The line feeds are found 64 bytes at a time, and each line's end is the
// next bit: the steps from line to line do not wait for the loads of the
// line before, as a search from each line's start would.
const char* quiet_run(const char* p, const char* end, std::ptrdiff_t longest, bool one, std::int32_t* count,
                      std::size_t* last) {
    const char* base = p;
    std::uint64_t bits = lf_bits(base);
    std::int32_t n = 0;
    while (p < end) {
        while (bits == 0) {
            base += 64;
            if (base >= end) break;
            bits = lf_bits(base);
        }
        if (bits == 0) break;
        const char* lf = base + __builtin_ctzll(bits);
        if (lf >= end || lf - p >= longest || !quiet_text(p, lf)) break;
        bits &= bits - 1;
        *last = static_cast<std::size_t>(lf - p) + 1;
        p = lf + 1;
        ++n;
        if (one) break;
    }
    *count = n;
    return p;
}

// Blank and comment lines of the source, taken straight from the reader's
// buffer while nothing needs their text: no listing is being written and no
// macro definition records them. Such a line gets what every line gets
// (its number, the progress line, its place for --error-format=gnu), and
// nothing else: first_field() would find no name and no statement in it,
// and every handler would do nothing. A line that the buffer does not hold
// whole, or that is too long for `line`, goes the plain way. When neither
// the progress line nor the places need each line, a run of such lines is
// counted at once. They are looked for where they are likely: after a line
// that held no statement (`after_quiet`), or where the next line starts with
// its end or a comment.
void take_quiet_lines(bool after_quiet) {
    std::size_t ahead;
    const char* next = srcfd->ahead(&ahead);
    if (ahead == 0 || (!after_quiet && *next != '\n' && *next != ';')) return;
    if (defmode || listing_on()) return;
    const bool each = progress_shown() || origin_tracked();
    for (;;) {
        std::size_t avail;
        const char* const start = srcfd->ahead(&avail);
        if (avail == 0) return;
        std::int32_t lines = 0;
        std::size_t len = 0;
        const char* p = quiet_run(start, start + avail, sizeof line - 1, each, &lines, &len);
        if (lines == 0) return;
        srcfd->take(static_cast<std::size_t>(p - start));
        lin += lines;
        passlin += lines;
        lerr = 0;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        if (passlin > FUZZ_MAX_LINES) error("! Too many lines for a fuzz build");
#endif
        if (!each) return;
        origin_line_read(start, static_cast<int>(len));
        progress_line();
    }
}

}  // namespace

void dopass(int argc, char** argv) {
    loc = 0;
    lin = 0;
    passlin = 0;
    listing_begin_pass();
    macros_begin_pass();
    for (int n = 1; getarg(n, srcfn, 128, argc, argv) != -1; ++n) {
        if (srcfn[0] == '-') continue;
        if (extend(srcfn, ".ASM", ".OBJ") == 1) continue;
        last_source = no_source_after(n, argc, argv);
        // A directory or a device is no source file.
        stdlst.sync();
        srcfd = open_source(srcfn);
        if (!srcfd) {
            if (!gnu_fatalf("! Can't open source file %s", srcfn))
                std::fprintf(stderr, "\n%s(%d): ! Can't open source file %s\n", srcfn, static_cast<int>(lin),
                             srcfn);
            keld_exit(EXIT_FATAL);
        }
        for (;;) {
            eom = 0;
            bool quiet = false;  // the line before held no statement
            while (!eom) {
                take_quiet_lines(quiet);
                int got = srcfd->gets(line, sizeof line);
                origin_line_read(line, got);
                if (got < 0) error("! Missing END in source file");
                quiet = process_line();
            }
            delete srcfd;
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
