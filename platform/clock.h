// The clock of both programs: the local time, or the moment that the
// environment variable SOURCE_DATE_EPOCH gives (seconds since 1970, read as
// UTC), so that output that shows the time can be reproduced.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <cstddef>
#include <ctime>

namespace dos {

// What SOURCE_DATE_EPOCH holds.
enum class EpochSetting {
    unset,    // not set, or set to the empty string
    valid,    // a decimal number of seconds (digits only) that falls in the
              // years 1970 to 9999, the years the date format can show
    invalid,  // anything else; the clock then shows the current time
};

// The latest moment the date format can show: Fri Dec 31 23:59:59 9999 UTC.
constexpr long long EPOCH_MAX = 253402300799LL;

// Reads SOURCE_DATE_EPOCH now. A program tells its user about an invalid
// value in its own words.
EpochSetting source_date_epoch();

// The current date and time, broken down: SOURCE_DATE_EPOCH as UTC when it is
// valid, the local time otherwise.
std::tm now();

// The date and time as "Www Mmm dd hh:mm:ss yyyy" (24 characters, English
// weekday and month abbreviations), written into `out` (at least 25 bytes).
void format_time(const std::tm& t, char* out, std::size_t size);

}  // namespace dos

#endif
