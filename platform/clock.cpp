/*
 * Reads the system wall clock, and turns a local calendar date-time into Unix seconds. It checks
 * the fields first, then lets mktime apply this machine's time zone and daylight-saving rules.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace sscplan {

// The whole seconds since the epoch, with the fractional part truncated by the duration_cast.
std::int64_t SystemClock::unixSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::int64_t> localToUnixSeconds(int year, int month, int day, int hour, int minute,
                                               int second) {
    // A second of 60 is accepted so that a leap second can be given.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60) {
        return std::nullopt;
    }
    // A day the month does not have (the 31st of February) is refused rather than
    // carried over into the next month, as mktime would.
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 leaves it to mktime to decide whether daylight-saving time is in force on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // -1 is both mktime's failure value and a real time, one second before the epoch. A result
    // whose normalised fields fall on the 31st in 1969 is taken as that real time.
    if (t == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mday == 31)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

}  // namespace sscplan
