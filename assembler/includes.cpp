// INCLUDE (source lines from another file), BINCLUDE (the bytes of a file
// placed into the code) and the generated texts $DATE_TIME, $LINE and
// $MODULE (placed as zero-terminated strings).
//
// The pass loop reads the include file through `srcfd` and, at its END,
// closes it and returns to the including file (dopopinc, in the driver).
#include "includes.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "clock.h"
#include "diagnostics.h"
#include "dosfs.h"
#include "encode.h"
#include "gnuerr.h"
#include "inputs.h"
#include "options.h"
#include "state.h"
#include "symbols.h"

namespace {

// The file name operand at `lp` into `inc_fn`: the rest of the line up to
// the first blank, control character, byte of 0x7F or above, or ';'. Used
// exactly as written (no quotes removed, no extension, case kept).
void take_file_name() {
    std::size_t n = 0;
    const char* p = lp;
    while (n < sizeof inc_fn - 1 && p[n]) {
        unsigned char c = static_cast<unsigned char>(p[n]);
        if (c <= 0x20 || c >= 0x7F || c == ';') break;
        inc_fn[n] = static_cast<char>(c);
        ++n;
    }
    inc_fn[n] = '\0';
}

// The characters of `text` up to the first one below 0x20 or from 0x80,
// then a zero byte.
void place_text(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p >= 0x20 && *p < 0x80; ++p)
        emit_item(*p, VALUE_ABSOLUTE, 1, ByteOrder::LOW_FIRST);
    emit_item(0, VALUE_ABSOLUTE, 1, ByteOrder::LOW_FIRST);
}

}  // namespace

void doinc() {
    take_file_name();
    if (include >= MAX_INCLUDE) {
        if (!gnu_fatalf("! To much include file: %s can't be open", inc_fn)) {
            std::fprintf(stderr, "\n%s(%d):! To much include file", srcfn, static_cast<int>(lin));
            std::fprintf(stderr, "\n%s(%d):! %s can't be open\n", srcfn, static_cast<int>(lin), inc_fn);
        }
        keld_exit(EXIT_FATAL);
    }
    // The file is opened before the including one is saved, so that a
    // failed open leaves no stream recorded twice for the exit path to close.
    // A directory or a device is no source file. The symbol file is written
    // out first, so that an include of it reads every record made so far.
    symbols_flush();
    stdlst.sync();  // and the listing as a stream would have left it
    dos::TextReader* f = open_include(inc_fn);
    if (!f) {
        if (!gnu_fatalf("! Can't open include file %s", inc_fn))
            std::fprintf(stderr, "\n%s(%d): ! Can't open include file %s\n", srcfn, static_cast<int>(lin),
                         inc_fn);
        keld_exit(EXIT_FATAL);
    }
    inc_lin[include] = lin;
    inc_fd[include] = srcfd;
    ++include;
    srcfd = f;
    lin = 0;
}

void dobininc() {
    take_file_name();
    symbols_flush();  // the symbol file, if that is the one, as it stands now
    stdlst.sync();    // the listing as a stream would have left it
    std::FILE* f = open_binary_include(inc_fn);
    if (!f) {
        if (!gnu_fatalf("! Can't open binary include file %s", inc_fn))
            std::fprintf(stderr, "\n%s(%d): ! Can't open binary include file %s\n", srcfn,
                         static_cast<int>(lin), inc_fn);
        keld_exit(EXIT_FATAL);
    }
    // Closes the file also when the run ends while its bytes are placed.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    // The bytes the file holds when it is opened, and no more: a file that
    // grows while it is read (the run's own object file or listing) would
    // otherwise be read for ever, each byte placed making it longer.
    struct stat info;
    long length = fstat(fileno(f), &info) == 0 ? static_cast<long>(info.st_size) : 0;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzz builds only: a BINCLUDE of the run's own listing, repeated, makes
    // the listing grow by a factor with every one of them; a fuzzer cannot
    // wait for that, so no binary include places more than 4 KiB there.
    if (length > (4L << 10)) length = 4L << 10;
#endif
    long count = 0;
    for (int c; count < length && (c = std::getc(f)) != EOF;) {
        ++count;
        if (count % 1000 == 0 && !options().quiet) {
            std::fprintf(stderr, "compiling %12s, Pass:%1d line:%5d", srcfn, pass, static_cast<int>(lin));
            std::fprintf(stderr, " incl: %12.12s (%ld)\r", inc_fn, count);
        }
        emit_item(static_cast<unsigned char>(c), VALUE_ABSOLUTE, 1, ByteOrder::LOW_FIRST);
    }
}

void dodatetime() {
    char text[80];
    dos::format_time(dos::now(), text, sizeof text);
    place_text(text);
}

void dopatchline() {
    char text[80];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(lin));
    place_text(text);
}

void dopatchname() {
    // A name of more than 79 characters is cut to what the buffer holds.
    char text[80];
    const char* name = include ? inc_fn : srcfn;
    std::size_t n = strnlen(name, sizeof text - 1);
    std::memcpy(text, name, n);
    text[n] = '\0';
    place_text(text);
}
