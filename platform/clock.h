// The clock of both programs: the local time, or the moment that the
// environment variable SOURCE_DATE_EPOCH gives (seconds since 1970, read as
// UTC), so that output that shows the time can be reproduced.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <ctime>

namespace dos {

// The current date and time, broken down.
std::tm now();

// The date and time as "Www Mmm dd hh:mm:ss yyyy" (24 characters, English
// weekday and month abbreviations), written into `out` (at least 25 bytes).
void format_time(const std::tm& t, char* out, std::size_t size);

}  // namespace dos

#endif
