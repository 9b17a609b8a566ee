// Line errors and fatal messages.
#include "diagnostics.h"

#include <cstdio>

#include "driver.h"

int lerr;

namespace {

// The messages of the line error flags, in the order of their bits from
// 0x0002 up.
const char* const MESSAGES[] = {
    "! Bad Number  ",         "! Bad Expression  ", "! Bad Label  ",
    "! Bad Operation  ",      "! Redundant Definition  ", "! Bad Symbol  ",
    "! Relocation Error  ",   "! Undefined Symbol  ", "! Bad parameter  ",
    "! Range Error  ",        "! Phase Error  ",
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
// Pass 2 placed a label, or ended, at another address than pass 1.
void phserr() { lerr |= 0x0800; }

void gripe() {
    if (lerr == 0) return;
    progress_flush();
    if (!list) std::fprintf(stdlst, "%s(%d): ", srcfn, static_cast<int>(lin));
    int bit = 0x0002;
    for (const char* msg : MESSAGES) {
        if (lerr & bit) std::fputs(msg, stdlst);
        bit <<= 1;
    }
    if (!list) std::fprintf(stdlst, "-> %s", line);
    std::fputs("\r\n", stdlst);
    err = 1;
}

void error(const char* str) {
    progress_flush();
    std::fputs(str, stdlst);
    keld_exit(EXIT_FATAL);
}

void error2(const char* str1, const char* str2) {
    puts2(str1, str2);
    keld_exit(EXIT_FATAL);
}

void puts2(const char* str1, const char* str2) {
    progress_flush();
    std::fputs(str1, stdlst);
    std::fputs(str2, stdlst);
}

void diagnostics_reset() { lerr = 0; }
