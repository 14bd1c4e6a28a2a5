/*
 * Maps draw slots, each a date and a period numbered from 1, to local wall-clock times and back.
 * It formats and parses the date, period and date-time texts of draw records and converts between
 * Unix seconds and local time through the C library. Every parsed date passes through makeDate,
 * whose year_month_day check rejects impossible days. Slot arithmetic crosses midnight in both
 * directions, and the times of the periods come only from periodMinute.
 */
#include "appserver/schedule.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/decimal.h"

namespace sscplan::appserver {
namespace {

using namespace std::chrono;

// A negative month or day turns into a large unsigned value here, and ok() then rejects it, as it
// does Feb 30.
std::optional<LocalDays> makeDate(int y, int m, int d) {
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)},
                             day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    return LocalDays{ymd};
}

// The date of three fields of digits alone; none when a field holds anything else.
std::optional<LocalDays> makeDate(std::string_view yearText, std::string_view monthText,
                                  std::string_view dayText) {
    const auto y = readDecimal<int>(yearText);
    const auto m = readDecimal<int>(monthText);
    const auto d = readDecimal<int>(dayText);
    if (!y || !m || !d) return std::nullopt;
    return makeDate(*y, *m, *d);
}

}  // namespace

// Minutes after the slot's midnight. Period 1 gives 5 (00:05) and period 23 gives 115 (01:55);
// then period 24 gives 600 (10:00). Period 96 gives 1320 (22:00), and period 120 gives 1440, the
// next midnight.
int periodMinute(int period) {
    if (period <= 23) return 5 * period;
    if (period <= 96) return 600 + 10 * (period - 24);
    return 1320 + 5 * (period - 96);
}

LocalSeconds slotTime(const Slot& slot) {
    return LocalSeconds{slot.date} + minutes{periodMinute(slot.period)};
}

Slot nextSlot(const Slot& slot) {
    if (slot.period >= kPeriodsPerDay) return {slot.date + days{1}, 1};
    return {slot.date, slot.period + 1};
}

Slot previousSlot(const Slot& slot) {
    if (slot.period <= 1) return {slot.date - days{1}, kPeriodsPerDay};
    return {slot.date, slot.period - 1};
}

// Example: at 05:00, period 23 (01:55) is latest. The loop stops below kPeriodsPerDay, because
// today's last period falls at tomorrow's midnight and is never at or before t.
Slot latestSlotAtOrBefore(LocalSeconds t) {
    const LocalDays today = floor<days>(t);
    // Period 120 of the day before is drawn at today's midnight, so it is the latest one
    // until 00:05.
    Slot latest{today - days{1}, kPeriodsPerDay};
    for (int p = 1; p < kPeriodsPerDay; ++p) {
        const Slot candidate{today, p};
        if (slotTime(candidate) > t) break;
        latest = candidate;
    }
    return latest;
}

// Strictly after t: at exactly 10:00 the latest is period 24, so this gives 25.
Slot firstSlotAfter(LocalSeconds t) { return nextSlot(latestSlotAtOrBefore(t)); }

// Gives YYYYMMDD with zero-padded month and day.
std::string dateText(LocalDays date) {
    const year_month_day ymd{date};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

// Zero-padded to three digits: 7 gives "007".
std::string periodText(int period) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", period);
    return text;
}

std::string dateTimeText(LocalSeconds t) {
    const LocalDays date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss<seconds> hms{t - LocalSeconds{date}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return text;
}

std::optional<LocalDays> parseDateText(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    return makeDate(text.substr(0, 4), text.substr(4, 2), text.substr(6, 2));
}

// The period must also fall in the range 1 to kPeriodsPerDay.
std::optional<int> parsePeriodText(std::string_view text) {
    if (text.size() > 3) return std::nullopt;
    const auto period = readDecimal<int>(text);
    if (!period || *period < 1 || *period > kPeriodsPerDay) return std::nullopt;
    return period;
}

// Every separator sits at a fixed position. An hour of 24 or a second of 60 is refused, so
// midnight must be written as 00:00:00 of the next day.
std::optional<LocalSeconds> parseDateTimeText(std::string_view text) {
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const std::string_view parts[] = {text.substr(0, 4),  text.substr(5, 2),  text.substr(8, 2),
                                      text.substr(11, 2), text.substr(14, 2), text.substr(17, 2)};
    const auto date = makeDate(parts[0], parts[1], parts[2]);
    const auto h = readDecimal<int>(parts[3]);
    const auto m = readDecimal<int>(parts[4]);
    const auto s = readDecimal<int>(parts[5]);
    if (!date || !h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    return LocalSeconds{*date} + hours{*h} + minutes{*m} + seconds{*s};
}

// Unlike parseDateText, this takes dashes with a month and day of one or two characters, but the
// year must have four.
std::optional<LocalDays> parseDayText(std::string_view text) {
    const std::size_t first = text.find('-');
    const std::size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view y = text.substr(0, first);
    const std::string_view m = text.substr(first + 1, second - first - 1);
    const std::string_view d = text.substr(second + 1);
    if (y.size() != 4 || m.size() > 2 || d.size() > 2) return std::nullopt;
    return makeDate(y, m, d);
}

// Only the date, the period and the scheduled draw time are filled; every other field keeps its
// default.
DrawRecord scheduledRecord(const Slot& slot) {
    DrawRecord record;
    record.date = dateText(slot.date);
    record.periodNo = periodText(slot.period);
    record.drawTime = dateTimeText(slotTime(slot));
    return record;
}

bool isDrawNumbers(std::string_view text) {
    return text.size() == 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<Slot> slotOf(const DrawRecord& draw) {
    const auto date = parseDateText(draw.date);
    const auto period = parsePeriodText(draw.periodNo);
    if (!date || !period) return std::nullopt;
    return Slot{*date, *period};
}

// Reads the broken-down time in the process's time zone and rebuilds it as a plain local time with
// no zone.
LocalSeconds toLocal(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm fields{};
    localtime_r(&t, &fields);
    const auto date = makeDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    return LocalSeconds{*date} + hours{fields.tm_hour} + minutes{fields.tm_min} +
           seconds{fields.tm_sec};
}

std::int64_t toUnix(LocalSeconds local) {
    const LocalDays date = floor<days>(local);
    const year_month_day ymd{date};
    const hh_mm_ss<seconds> hms{local - LocalSeconds{date}};
    std::tm fields{};
    fields.tm_year = static_cast<int>(ymd.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.tm_hour = static_cast<int>(hms.hours().count());
    fields.tm_min = static_cast<int>(hms.minutes().count());
    fields.tm_sec = static_cast<int>(hms.seconds().count());
    // A value of -1 lets mktime decide whether daylight saving applies; mktime returns -1 when the
    // time cannot be represented.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

}  // namespace sscplan::appserver
