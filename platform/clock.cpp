#include "clock.h"

#include <cstdio>
#include <cstdlib>

namespace dos {

namespace {

// The seconds of a valid SOURCE_DATE_EPOCH into `secs`; false for an unset,
// empty or invalid value.
bool epoch_seconds(long long* secs, bool* set) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    *set = epoch && *epoch;
    if (!*set) return false;
    long long v = 0;
    for (const char* p = epoch; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        // Checked after every digit, so that the value never grows past
        // what the next step can hold.
        if (v > EPOCH_MAX) return false;
    }
    *secs = v;
    return true;
}

}  // namespace

EpochSetting source_date_epoch() {
    long long secs;
    bool set;
    if (epoch_seconds(&secs, &set)) return EpochSetting::valid;
    return set ? EpochSetting::invalid : EpochSetting::unset;
}

std::tm now() {
    std::tm out{};
    long long secs;
    bool set;
    if (epoch_seconds(&secs, &set)) {
        std::time_t t = static_cast<std::time_t>(secs);
        if (gmtime_r(&t, &out)) return out;
    }
    std::time_t t = std::time(nullptr);
    localtime_r(&t, &out);
    return out;
}

void format_time(const std::tm& t, char* out, std::size_t size) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int wday = (t.tm_wday >= 0 && t.tm_wday < 7) ? t.tm_wday : 0;
    int mon = (t.tm_mon >= 0 && t.tm_mon < 12) ? t.tm_mon : 0;
    // The year in a wider type: tm_year + 1900 may not fit an int.
    long long year = static_cast<long long>(t.tm_year) + 1900;
    std::snprintf(out, size, "%s %s %02d %02d:%02d:%02d %4lld", days[wday], months[mon], t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec, year);
}

}  // namespace dos
