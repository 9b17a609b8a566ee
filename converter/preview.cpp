#include "preview.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "dosfs.h"
#include "outfile.h"

namespace pcx {

std::uint8_t cga_screen[SCREEN_SIZE];

namespace {

// What the terminal needs back when the preview ends, also by a signal.
struct termios saved_termios;
struct termios key_termios;                 // key mode, to set again after a stop
volatile sig_atomic_t termios_changed = 0;  // standard input is in key mode
volatile sig_atomic_t screen_fd = -1;       // the terminal showing the alternate screen
volatile sig_atomic_t redraw_wanted = 0;    // the program went on after Ctrl-Z
bool picture_shown = false;                 // the key wait is the picture's
bool handlers_installed = false;

const char enter_graphics[] = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
const char leave_graphics[] = "\x1b[?25h\x1b[?1049l";

// Standard input back out of key mode. Async-signal-safe, as is
// leave_screen: only tcsetattr() and write().
void restore_keys() {
    if (termios_changed) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        termios_changed = 0;
    }
}

// The terminal back from the alternate screen, the cursor shown.
void leave_screen() {
    if (screen_fd >= 0) {
        dos::write_all(screen_fd, leave_graphics, sizeof leave_graphics - 1);
        screen_fd = -1;
    }
}

void restore_terminal() {
    restore_keys();
    leave_screen();
}

// The signals that end the program, and what was installed for each before
// the preview's handler (the program's own clean-up, or the default).
constexpr std::size_t ENDING_SIGNALS = sizeof dos::ENDING_SIGNALS / sizeof dos::ENDING_SIGNALS[0];
struct sigaction previous_action[ENDING_SIGNALS];

// The terminal first, then whatever the signal did before: the program's
// clean-up handler (which removes its temporary files and ends the program
// with status 128 + the signal), or else the default action.
void on_signal(int sig) {
    restore_terminal();
    for (std::size_t i = 0; i < ENDING_SIGNALS; i++) {
        if (dos::ENDING_SIGNALS[i] != sig) continue;
        const struct sigaction& before = previous_action[i];
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
            before.sa_handler(sig);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void on_stop(int sig);

void catch_stop() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int other : dos::ENDING_SIGNALS)
        sigaddset(&sa.sa_mask, other);
    ::sigaction(SIGTSTP, &sa, nullptr);
}

// Ctrl-Z: the terminal goes back to the shell as it was (normal screen, line
// editing and echo) before the program stops by the default action. Once it
// goes on (fg, SIGCONT), key mode and the alternate screen are set again and
// the key wait draws the picture anew (drawing allocates, so it is not done
// here). Only tcsetattr(), write() and the signal calls, all
// async-signal-safe.
void on_stop(int sig) {
    const int saved_errno = errno;
    const bool keys = termios_changed;
    const int fd = screen_fd;
    // The shell may already have taken the terminal back (it saw another
    // process of the job stop first, as when the program runs from a
    // script): setting the terminal's modes from the background would then
    // stop the program half-way by SIGTTOU, on the alternate screen. With
    // SIGTTOU held the modes are set and no such stop comes.
    sigset_t tty_out;
    sigemptyset(&tty_out);
    sigaddset(&tty_out, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &tty_out, nullptr);
    restore_terminal();
    ::signal(sig, SIG_DFL);
    sigset_t only = tty_out;  // after going on, key mode is set as any program's
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);  // stopped here until SIGCONT
    catch_stop();
    if (keys && ::tcsetattr(STDIN_FILENO, TCSANOW, &key_termios) == 0) termios_changed = 1;
    if (fd >= 0) {
        screen_fd = fd;
        dos::write_all(fd, enter_graphics, sizeof enter_graphics - 1);
    }
    redraw_wanted = 1;
    errno = saved_errno;
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (std::size_t i = 0; i < ENDING_SIGNALS; i++) {
        const int sig = dos::ENDING_SIGNALS[i];
        struct sigaction& old = previous_action[i];
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_signal;
        // One clean-up at a time: the other ending signals wait, and so
        // does Ctrl-Z. SIGTTOU is held so that restoring the terminal from
        // the background ends the program instead of stopping it.
        sigemptyset(&sa.sa_mask);
        for (int other : dos::ENDING_SIGNALS)
            sigaddset(&sa.sa_mask, other);
        sigaddset(&sa.sa_mask, SIGTSTP);
        sigaddset(&sa.sa_mask, SIGTTOU);
        ::sigaction(sig, &sa, nullptr);
    }
    // A program started with Ctrl-Z ignored (a shell without job control)
    // cannot be stopped by it, and needs no terminal handling for it.
    struct sigaction old;
    if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) catch_stop();
}

bool locale_is_utf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) return strcasestr(v, "UTF-8") || strcasestr(v, "UTF8");
    }
    return false;
}

int read_byte(unsigned char* c) {
    for (;;) {
        ssize_t r = ::read(STDIN_FILENO, c, 1);
        if (r < 0 && errno == EINTR) continue;
        return static_cast<int>(r);
    }
}

}  // namespace

long screen_offset(std::uint16_t x, std::uint16_t y) {
    return (y & 1L) * 0x2000L + (y >> 1) * 80L + (x >> 3);
}

void plot_pixel(std::uint16_t x, std::uint16_t y, std::uint8_t mode) {
    long off = screen_offset(x, y);
    if (off >= SCREEN_SIZE) return;
    std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    std::uint8_t b = cga_screen[off];
    b = mode ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
    cga_screen[off] = b;
    // MS-DOS polled the keyboard here for every pixel of the rightmost column,
    // only so that Ctrl-Break could stop the drawing; on Linux Ctrl-C is a
    // signal, which restores the terminal and ends the program (status 130).
}

bool screen_pixel(int x, int y) {
    if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
    long off = screen_offset(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    return off < SCREEN_SIZE && (cga_screen[off] & (0x80 >> (x & 7)));
}

void set_graphics_mode() {
    std::memset(cga_screen, 0, sizeof cga_screen);
    // The screen is the terminal of the standard output, or of the standard
    // error stream when only that one is a terminal (output sent to a file).
    int fd = ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
    if (fd >= 0) {
        std::fflush(stdout);
        install_handlers();
        screen_fd = fd;
        dos::write_all(fd, enter_graphics, sizeof enter_graphics - 1);
    }
}

void set_text_mode() {
    std::fflush(stdout);
    leave_screen();
}

void draw_pattern(const std::uint8_t* data, int size) {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    int index = 0;
    while (y < PREVIEW_HEIGHT) {
        std::uint8_t b = index < size ? data[index] : 0;
        for (int j = 0; j < 8; j++)
            plot_pixel(x, static_cast<std::uint16_t>(y + j), (b >> (7 - j)) & 1);
        index++;
        x++;
        if (x == PREVIEW_WIDTH) {
            y = static_cast<std::uint16_t>(y + 8);
            x = 0;
        }
    }
}

std::string render_screen(int cols, int rows, bool utf8) {
    const int dx = utf8 ? 2 : 1;  // dots a character across
    const int dy = utf8 ? 4 : 2;  // and down
    if (cols < 1) cols = 1;
    if (rows < 1) rows = 1;
    long max_w = static_cast<long>(dx) * cols;
    long max_h = static_cast<long>(dy) * rows;
    long dots_w, dots_h;  // the grid of dots, at most one dot a pixel
    if (max_w >= PREVIEW_WIDTH && max_h >= PREVIEW_HEIGHT) {
        dots_w = PREVIEW_WIDTH;
        dots_h = PREVIEW_HEIGHT;
    } else if (PREVIEW_WIDTH * max_h >= PREVIEW_HEIGHT * max_w) {
        dots_w = max_w;
        dots_h = (PREVIEW_HEIGHT * max_w + PREVIEW_WIDTH - 1) / PREVIEW_WIDTH;
    } else {
        dots_h = max_h;
        dots_w = (PREVIEW_WIDTH * max_h + PREVIEW_HEIGHT - 1) / PREVIEW_HEIGHT;
    }
    // Whether the dot (u, v) covers a lit pixel.
    auto dot = [&](long u, long v) {
        if (u >= dots_w || v >= dots_h) return false;
        long x0 = u * PREVIEW_WIDTH / dots_w, x1 = (u + 1) * PREVIEW_WIDTH / dots_w;
        long y0 = v * PREVIEW_HEIGHT / dots_h, y1 = (v + 1) * PREVIEW_HEIGHT / dots_h;
        if (x1 <= x0) x1 = x0 + 1;
        if (y1 <= y0) y1 = y0 + 1;
        for (long y = y0; y < y1; y++)
            for (long x = x0; x < x1; x++)
                if (screen_pixel(static_cast<int>(x), static_cast<int>(y))) return true;
        return false;
    };
    // Braille dot bits by position in the 2x4 cell.
    static const unsigned braille_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    long chars_w = (dots_w + dx - 1) / dx;
    long chars_h = (dots_h + dy - 1) / dy;
    std::string out;
    for (long row = 0; row < chars_h; row++) {
        if (row > 0) out += '\n';
        std::string line;
        for (long col = 0; col < chars_w; col++) {
            if (utf8) {
                unsigned bits = 0;
                for (int r = 0; r < 4; r++)
                    for (int c = 0; c < 2; c++)
                        if (dot(col * 2 + c, row * 4 + r)) bits |= braille_bit[r][c];
                if (bits == 0) {
                    line += ' ';
                } else {
                    unsigned cp = 0x2800 + bits;
                    line += static_cast<char>(0xE0 | (cp >> 12));
                    line += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    line += static_cast<char>(0x80 | (cp & 0x3F));
                }
            } else {
                bool top = dot(col, row * 2), bottom = dot(col, row * 2 + 1);
                line += top ? (bottom ? ':' : '\'') : (bottom ? '.' : ' ');
            }
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line;
    }
    return out;
}

namespace {

// The picture on the alternate screen, fitted to the terminal's size now.
void draw_screen() {
    const int fd = screen_fd;
    if (fd < 0) return;
    struct winsize ws;
    int cols = 80, rows = 24;
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    std::string picture = render_screen(cols, rows, locale_is_utf8());
    dos::write_all(fd, "\x1b[H", 3);
    dos::write_all(fd, picture.data(), picture.size());
}

// Holds Ctrl-Z off while the terminal's modes and screen change, so that
// its handler never sees them half-changed; it comes through in the key
// wait's poll, or when the preview is over.
class StopHeld {
public:
    StopHeld() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        ::sigprocmask(SIG_BLOCK, &stop, &before_);
    }
    ~StopHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

// Waits until standard input has a byte to read. Ctrl-Z comes through
// during the poll only, so a stop and the program's going on always end the
// poll, and the picture is drawn again before the wait goes on.
void wait_input() {
    sigset_t open;
    ::sigprocmask(SIG_SETMASK, nullptr, &open);
    sigdelset(&open, SIGTSTP);
    for (;;) {
        if (redraw_wanted) {
            redraw_wanted = 0;
            if (picture_shown) draw_screen();
        }
        struct pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&p, 1, nullptr, &open) >= 0 || errno != EINTR) break;
    }
}

}  // namespace

void wait_key() {
    std::fflush(stdout);
    unsigned char c;
    if (!::isatty(STDIN_FILENO)) {
        read_byte(&c);  // a byte, or the end of the input, is the key
        return;
    }
    // Key mode: no line editing, no echo, one byte at a time. Signals stay
    // on, so Ctrl-C still ends the program (restoring the terminal first)
    // and Ctrl-Z stops it with the terminal restored.
    StopHeld held;
    if (::tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
        install_handlers();
        key_termios = saved_termios;
        key_termios.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        key_termios.c_cc[VMIN] = 1;
        key_termios.c_cc[VTIME] = 0;
        termios_changed = 1;
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &key_termios) != 0) termios_changed = 0;
    }
    wait_input();
    if (read_byte(&c) == 1 && c == 0x1B) {
        // A function or arrow key sends a sequence starting with ESC: take
        // all of it as one key, so the next wait does not see its tail.
        struct pollfd p = {STDIN_FILENO, POLLIN, 0};
        while (::poll(&p, 1, 30) > 0 && (p.revents & POLLIN) && read_byte(&c) == 1) {
        }
    }
    restore_keys();
}

void show_pattern(const std::uint8_t* data, int size) {
    StopHeld held;
    set_graphics_mode();
    draw_pattern(data, size);
    draw_screen();
    picture_shown = true;
    wait_key();
    picture_shown = false;
    set_text_mode();
}

}  // namespace pcx
