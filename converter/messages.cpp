/*
 * Formats messages for standard error; both public functions pass their arguments to one helper
 * and differ only in the lead text.
 */
#include "messages.h"

#include <cstdarg>
#include <cstdio>

namespace pcx {

namespace {

void say(const char* lead, const char* fmt, va_list ap) {
    // Without this flush, earlier output still buffered could appear after the message.
    std::fflush(stdout);
    std::fputs(lead, stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
}

}  // namespace

void reason(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    say("pcxconv: ", fmt, ap);
    va_end(ap);
}

void warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    say("pcxconv: warning: ", fmt, ap);
    va_end(ap);
}

}  // namespace pcx
