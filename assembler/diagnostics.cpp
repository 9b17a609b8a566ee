// Line errors, fatal messages and the exit path.
#include "diagnostics.h"

#include <cstdio>
#include <cstring>

#include "gnuerr.h"

namespace {

// The messages of the line error flags, in the order of their bits from
// ERR_NUMBER up.
const char* const MESSAGES[] = {
    "! Bad Number  ",           "! Bad Expression  ", "! Bad Label  ",        "! Bad Operation  ",
    "! Redundant Definition  ", "! Bad Symbol  ",     "! Relocation Error  ", "! Undefined Symbol  ",
    "! Bad parameter  ",        "! Range Error  ",    "! Phase Error  ",
};

void (*console_flush)() = nullptr;

void flush_console() {
    if (console_flush) console_flush();
}

}  // namespace

void set_console_flush(void (*flush)()) { console_flush = flush; }

void keld_exit(int status) {
    flush_console();
    throw KeldExit{status};
}

void numerr() { lerr |= ERR_NUMBER; }
void experr() { lerr |= ERR_EXPRESSION; }
void laberr() { lerr |= ERR_LABEL; }
void oprerr() { lerr |= ERR_OPERATION; }
void rederr() { lerr |= ERR_REDEFINED; }
void symerr() { lerr |= ERR_SYMBOL; }
void relerr() { lerr |= ERR_RELOCATION; }
void underr() { lerr |= ERR_UNDEFINED; }
void parerr() { lerr |= ERR_PARAMETER; }
void rngerr() { lerr |= ERR_RANGE; }
void phserr() { lerr |= ERR_PHASE; }

void gripe() {
    if (lerr == 0) return;
    flush_console();
    // With --error-format=gnu the messages go to stderr, and the report on
    // the standard output is left out; the listing keeps its messages.
    bool gnu = gnu_format();
    bool report = list || !gnu;
    if (report && !list) stdlst.printf("%s(%d): ", srcfn, static_cast<int>(lin));
    int bit = ERR_NUMBER;
    for (const char* msg : MESSAGES) {
        if (lerr & bit) {
            if (report) stdlst.puts(msg);
            if (gnu) gnu_error(msg);
        }
        bit <<= 1;
    }
    if (report && !list) stdlst.printf("-> %s", line);
    if (report) stdlst.puts("\r\n");
    err = 1;
}

void error(const char* str) {
    puts2("", str);
    keld_exit(EXIT_FATAL);
}

void error2(const char* str1, const char* str2) {
    puts2(str1, str2);
    keld_exit(EXIT_FATAL);
}

void cannot_write(const char* name) {
    std::fprintf(stderr, "! Can't write %s\n", name);
    keld_exit(EXIT_ERRORS);
}

void puts2(const char* str1, const char* str2) {
    flush_console();
    // With --error-format=gnu a fatal message goes to stderr in that form;
    // a listing file keeps it as well.
    if (gnu_format()) {
        gnu_fatal(str2, *str1 ? str1 : nullptr);
        if (stdlst.stream() == stdout) return;
    }
    stdlst.puts(str1);
    stdlst.puts(str2);
    // A message for a listing file that does not reach it (the disk is
    // full) is shown on standard error as well, on a line of its own, so
    // that a run which cannot write its listing still tells why it stopped.
    // (With --error-format=gnu it is there already.)
    if (stdlst.stream() != stdout && !gnu_format() && !stdlst.flush()) {
        std::fputs(str1, stderr);
        std::fputs(str2, stderr);
        std::size_t n = std::strlen(str2);
        if (n == 0 || str2[n - 1] != '\n') std::fputc('\n', stderr);
    }
}
