/*
 * Checks draws an operator records before they are stored. checkDraw validates one draw field by
 * field and rewrites its period in three-digit form. checkNotAhead rejects a draw whose timetable
 * slot lies more than one period past the clock. checkDrawsText parses a draws file, runs
 * checkDraw on every draw and rejects a repeated period. It reports the first fault together with
 * its line.
 */
#include "appserver/draw_validation.h"

#include <chrono>
#include <map>
#include <vector>

#include "appserver/schedule.h"
#include "draws/draws_file.h"

namespace sscplan::appserver {

std::string checkDraw(DrawRecord& draw) {
    const auto date = parseDateText(draw.date);
    if (!date) return "date '" + draw.date + "' is not a date in the form YYYYMMDD";
    const auto period = parsePeriodText(draw.periodNo);
    if (!period) return "period '" + draw.periodNo + "' is not a period number 001 to 120";
    // The draw is changed in place, so the caller keeps the three-digit period: '7' and '007'
    // become the same period.
    draw.periodNo = periodText(*period);
    const auto time = parseDateTimeText(draw.drawTime);
    if (!time) {
        return "draw time '" + draw.drawTime +
               "' is not a date-time in the form YYYY-MM-DD HH:MM:SS";
    }
    const auto timeDate = std::chrono::floor<std::chrono::days>(*time);
    // Only the last period may fall on the next day: e.g. date 20261211, period 120 drawn at
    // 2026-12-12 00:00:00 passes, while period 119 at that time fails.
    const bool onItsDate = timeDate == *date ||
                           (*period == kPeriodsPerDay && timeDate == *date + std::chrono::days{1});
    if (!onItsDate) {
        return "draw time " + draw.drawTime + " does not fall on the draw's date " + draw.date;
    }
    if (!isDrawNumbers(draw.numbers)) return "numbers '" + draw.numbers + "' are not five digits";
    if (draw.seedValue == 0) return "the seed value is not a non-zero integer";
    return {};
}

std::string checkNotAhead(const DrawRecord& draw, LocalSeconds now) {
    const auto slot = slotOf(draw);
    // A draw whose slot cannot be found passes; otherwise it passes once the slot before it is no
    // later than now.
    if (!slot || slotTime(previousSlot(*slot)) <= now) return {};
    return "period " + displayPeriod(draw) + " is scheduled for " + dateTimeText(slotTime(*slot)) +
           ", more than one period after this machine's time " + dateTimeText(now);
}

CheckedDraws checkDrawsText(std::string_view text) {
    CheckedDraws result;
    DrawsFileResult parsed = parseDrawsText(text);
    if (!parsed.ok) {
        result.error = parsed.error;
        return result;
    }
    const std::vector<std::size_t>& lines = parsed.lines;
    // Keyed by the displayed period, whose period part checkDraw has already normalized, so
    // differently padded duplicates collide.
    std::map<std::string, std::size_t> firstLineOfPeriod;
    for (std::size_t i = 0; i < parsed.draws.size(); ++i) {
        DrawRecord& draw = parsed.draws[i];
        const std::string where = "line " + std::to_string(lines[i]) + ": ";
        const std::string fault = checkDraw(draw);
        if (!fault.empty()) {
            result.error = where + fault;
            return result;
        }
        // emplace keeps the first line seen, which the error then cites.
        const auto [seen, fresh] = firstLineOfPeriod.emplace(displayPeriod(draw), lines[i]);
        if (!fresh) {
            result.error = where + "period " + displayPeriod(draw) +
                           " appears again (first on line " + std::to_string(seen->second) + ")";
            return result;
        }
    }
    // ok becomes true only after every draw passed; on any error, draws and lines stay empty.
    result.ok = true;
    result.draws = std::move(parsed.draws);
    result.lines = std::move(parsed.lines);
    return result;
}

}  // namespace sscplan::appserver
