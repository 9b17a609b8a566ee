// Line errors, fatal messages and the exit path.
#include "diagnostics.h"

#include <cstdio>
#include <cstring>

#include "gnuerr.h"
#include "options.h"

namespace {

// The messages of the line error flags, in the order of their bits from
// ERR_NUMBER up.
const char* const MESSAGES[] = {
    "! Bad Number  ",           "! Bad Expression  ", "! Bad Label  ",        "! Bad Operation  ",
    "! Redundant Definition  ", "! Bad Symbol  ",     "! Relocation Error  ", "! Undefined Symbol  ",
    "! Bad parameter  ",        "! Range Error  ",    "! Phase Error  ",
};

// The name given with each error of the line, by the index of its bit
// (ERR_NUMBER is index 0); valid while the bit is set in `lerr`.
std::string subjects[sizeof MESSAGES / sizeof MESSAGES[0]];

// Sets the error `bit` with `name`, which is kept when the line has no such
// error yet.
void name_error(int bit, const std::string& name) {
    if (!(lerr & bit)) subjects[__builtin_ctz(static_cast<unsigned>(bit)) - 1] = name;
    lerr |= bit;
}

void (*console_flush)() = nullptr;
void (*operation_note)(const std::string&) = nullptr;

void flush_console() {
    if (console_flush) console_flush();
}

}  // namespace

void set_console_flush(void (*flush)()) { console_flush = flush; }

void keld_exit(int status) {
    flush_console();
    throw KeldExit{status};
}

void set_operation_note(void (*note)(const std::string& word)) { operation_note = note; }

void numerr() { lerr |= ERR_NUMBER; }
void experr() { lerr |= ERR_EXPRESSION; }
void relerr() { lerr |= ERR_RELOCATION; }
void laberr(const std::string& name) { name_error(ERR_LABEL, name); }
void oprerr(const std::string& word) { name_error(ERR_OPERATION, word); }
void rederr(const std::string& name) { name_error(ERR_REDEFINED, name); }
void symerr(const std::string& name) { name_error(ERR_SYMBOL, name); }
void underr(const std::string& name) { name_error(ERR_UNDEFINED, name); }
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
    for (std::size_t i = 0; i < sizeof MESSAGES / sizeof MESSAGES[0]; ++i, bit <<= 1) {
        if (!(lerr & bit)) continue;
        if (report) stdlst.puts(MESSAGES[i]);
        if (gnu) gnu_error(MESSAGES[i], subjects[i], line);
    }
    if (report && !list) stdlst.printf("-> %s", line);
    if (report) stdlst.puts("\r\n");
    // A quiet run writes each report to the console at once, in one piece:
    // parallel runs (make -j) then never split one another's lines, and the
    // summary on stderr comes after the reports.
    if (report && options().quiet && stdlst.stream() == stdout) stdlst.flush();
    err = 1;
    if ((lerr & ERR_OPERATION) && operation_note)
        operation_note(subjects[__builtin_ctz(static_cast<unsigned>(ERR_OPERATION)) - 1]);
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
    const std::size_t n = std::strlen(str2);
    const bool ends_line = n > 0 && str2[n - 1] == '\n';
    // A message for a listing file that does not reach it (the disk is
    // full) is shown on standard error as well, on a line of its own, so
    // that a run which cannot write its listing still tells why it stopped.
    // (With --error-format=gnu it is there already.)
    if (stdlst.stream() != stdout && !gnu_format() && !stdlst.flush()) {
        std::fputs(str1, stderr);
        std::fputs(str2, stderr);
        if (!ends_line) std::fputc('\n', stderr);
    }
    // A quiet run ends its console messages with a line feed, so that runs
    // that share a terminal never continue one another's lines.
    if (options().quiet && stdlst.stream() == stdout && !ends_line) stdlst.puts("\n");
}
