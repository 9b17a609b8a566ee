// The progress line. It is made for every line of both passes, so it is put
// together by hand rather than through printf, and the next line, which in
// most cases differs only by its line number, is made by counting that
// number up in place.
//
// On a terminal the line is redrawn at most every PROGRESS_MS milliseconds;
// the line of the last source line, made when that line was processed, is
// drawn by progress_flush(). So a terminal ends with the line that a pipe
// ends with, whatever changed since (the argument loop empties `srcfn` after
// the last file). Written to a file or a pipe, every line is written. When
// the standard output is /dev/null nothing of it can be seen, and the line
// is neither made nor written.
#include "progress.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "dosfs.h"
#include "options.h"
#include "state.h"

namespace {

constexpr long PROGRESS_MS = 50;
bool progress_tty = false;
bool progress_null = false;
bool progress_pending = false;
long progress_last = -PROGRESS_MS;
constexpr int CLOCK_LINES = 64;
int clock_countdown = 1;  // the first line reads the clock

// The progress line last made, and what it was made from.
struct Progress {
    char text[128];
    std::size_t len = 0;
    bool valid = false;
    int pass = 0;
    std::int32_t lin = 0;
    int include = 0;
    char srcfn[sizeof ::srcfn];
    char inc_fn[13];
    std::size_t digits_at = 0;  // the first place of the line number field
    std::size_t digits_end = 0;
};
Progress progress;

long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// True when the standard output is the null device.
bool stdout_is_null() {
    struct stat out, null;
    if (::fstat(STDOUT_FILENO, &out) != 0 || !S_ISCHR(out.st_mode)) return false;
    return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev;
}

// Appends `text` formatted as "%12.12s" (at most 12 characters, right-aligned
// in 12 places) at `out`; returns the new end.
char* put_field12(char* out, const char* text) {
    std::size_t n = strnlen(text, 12);
    std::memset(out, ' ', 12 - n);
    std::memcpy(out + 12 - n, text, n);
    return out + 12;
}

// Makes the whole progress line of the current state.
void make_progress_whole() {
    const char* name = srcfn;
    std::size_t len = std::strlen(name);
    if (len > 12) name += len - 12;
    name = dos::base_name(name);

    char* const buf = progress.text;
    char* out = buf;
    std::memcpy(out, "compiling ", 10);
    out = put_field12(out + 10, name);
    std::memcpy(out, ", Pass:", 7);
    out += 7;
    *out++ = static_cast<char>('0' + (pass % 10));
    std::memcpy(out, " line:", 6);
    out += 6;
    progress.digits_at = static_cast<std::size_t>(out - buf);
    char digits[12];
    int nd = 0;
    std::uint32_t n = static_cast<std::uint32_t>(lin < 0 ? 0 : lin);
    do {
        digits[nd++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    for (int i = nd; i < 5; ++i)
        *out++ = ' ';
    while (nd)
        *out++ = digits[--nd];
    progress.digits_end = static_cast<std::size_t>(out - buf);
    if (include) {
        std::memcpy(out, " include file: ", 15);
        out = put_field12(out + 15, inc_fn);
    } else {
        std::memset(out, ' ', 30);
        out += 30;
    }
    *out++ = '\r';
    progress.len = static_cast<std::size_t>(out - buf);

    progress.valid = true;
    progress.pass = pass;
    progress.lin = lin;
    progress.include = include;
    std::memcpy(progress.srcfn, srcfn, sizeof srcfn);
    // The first 12 characters, which the line shows and the next line
    // compares.
    const std::size_t inc_len = strnlen(inc_fn, 12);
    std::memcpy(progress.inc_fn, inc_fn, inc_len);
    progress.inc_fn[inc_len] = '\0';
}

// Counts the line number of the progress line up by one in place; false
// when the number needs one more place than the field has.
bool count_up_digits() {
    char* first = progress.text + progress.digits_at;
    for (char* p = progress.text + progress.digits_end; p-- > first;) {
        if (*p == ' ') {
            *p = '1';
            return true;
        }
        if (*p != '9') {
            ++*p;
            return true;
        }
        *p = '0';
    }
    return false;
}

// Puts the progress line of the current state into progress.text.
void make_progress() {
    if (progress.valid && lin == progress.lin + 1 && lin > 0 && pass == progress.pass &&
        include == progress.include && std::strcmp(srcfn, progress.srcfn) == 0 &&
        (!include || std::strncmp(inc_fn, progress.inc_fn, 12) == 0) && count_up_digits()) {
        progress.lin = lin;
        return;
    }
    make_progress_whole();
}

void write_progress() {
    fwrite_unlocked(progress.text, 1, progress.len, stdout);
    if (progress_tty) std::fflush(stdout);
}

}  // namespace

void progress_start() {
    // The progress line writes tens of bytes for every line: the standard
    // output gets a large buffer unless it is a terminal.
    static bool buffered = false;
    progress_tty = isatty(STDOUT_FILENO);
    progress_null = !progress_tty && stdout_is_null();
    progress.valid = false;
    if (!buffered && !progress_tty) {
        static char outbuf[1 << 16];
        std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    }
    buffered = true;
    progress_pending = false;
    progress_last = -PROGRESS_MS;
    clock_countdown = 1;
}

bool progress_shown() { return !progress_null && !options().quiet; }

void progress_line() {
    if (!progress_shown()) return;
    make_progress();
    if (progress_tty) {
        // The clock is read every CLOCK_LINES lines only: reading it costs
        // more than making the line, and a redraw then waits at most that
        // many lines longer.
        if (--clock_countdown > 0) {
            progress_pending = true;
            return;
        }
        clock_countdown = CLOCK_LINES;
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
