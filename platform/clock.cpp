#include "clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace dos {

std::tm now() {
    std::tm out{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch) {
        char* end = nullptr;
        errno = 0;
        long long secs = std::strtoll(epoch, &end, 10);
        if (errno == 0 && end && *end == '\0') {
            std::time_t t = static_cast<std::time_t>(secs);
            if (gmtime_r(&t, &out)) return out;
        }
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
    std::snprintf(out, size, "%s %s %02d %02d:%02d:%02d %4d", days[wday], months[mon], t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec, t.tm_year + 1900);
}

}  // namespace dos
