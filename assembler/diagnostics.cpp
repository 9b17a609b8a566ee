// Line errors and fatal messages.
#include "diagnostics.h"

#include <cstdio>

#include "driver.h"
#include "gnuerr.h"

int lerr;

namespace {

// The messages of the line error flags, in the order of their bits from
// 0x0002 up.
const char* const MESSAGES[] = {
    "! Bad Number  ",         "! Bad Expression  ", "! Bad Label  ",
    "! Bad Operation  ",      "! Redundant Definition  ", "! Bad Symbol  ",
    "! Relocation Error  ",   "! Undefined Symbol  ", "! Bad parameter  ",
    "! Range Error  ",
};

}  // namespace

void numerr() { lerr |= 0x0002; }
void experr() { lerr |= 0x0004; }
void laberr() { lerr |= 0x0008; }
void oprerr() { lerr |= 0x0010; }
void rederr() { lerr |= 0x0020; }
void symerr() { lerr |= 0x0040; }
void relerr() { lerr |= 0x0080; }
void underr() { lerr |= 0x0100; }
void parerr() { lerr |= 0x0200; }
void rngerr() { lerr |= 0x0400; }

void gripe() {
    if (lerr == 0) return;
    progress_flush();
    // With --error-format=gnu the messages go to stderr, and the report on
    // the standard output is left out; the listing keeps its messages.
    bool gnu = gnu_format();
    bool report = list || !gnu;
    if (report && !list) std::fprintf(stdlst, "%s(%d): ", srcfn, static_cast<int>(lin));
    int bit = 0x0002;
    for (const char* msg : MESSAGES) {
        if (lerr & bit) {
            if (report) std::fputs(msg, stdlst);
            if (gnu) gnu_error(msg);
        }
        bit <<= 1;
    }
    if (report && !list) std::fprintf(stdlst, "-> %s", line);
    if (report) std::fputs("\r\n", stdlst);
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

void puts2(const char* str1, const char* str2) {
    progress_flush();
    // With --error-format=gnu a fatal message goes to stderr in that form;
    // a listing file keeps it as well.
    if (gnu_format()) {
        gnu_fatal(str2, *str1 ? str1 : nullptr);
        if (stdlst == stdout) return;
    }
    std::fputs(str1, stdlst);
    std::fputs(str2, stdlst);
}

void diagnostics_reset() { lerr = 0; }
