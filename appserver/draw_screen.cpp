/*
 * Filters stored draws down to those whose fields have the server's own formats, logging each
 * rejected row once. unservableReason checks the fields in a fixed order and returns the first
 * fault. DrawScreen::servable removes every draw that has a reason and records rejected rows in a
 * set under its mutex. It names at most kNamedAtMost of them, then writes one summary line.
 */
#include "appserver/draw_screen.h"

#include <algorithm>

#include "appserver/log_line.h"
#include "appserver/schedule.h"

namespace sscplan::appserver {

std::string unservableReason(const DrawRecord& draw) {
    // Checks run in field order and stop at the first fault; the seed value is not checked.
    if (!parseDateText(draw.date)) return "date '" + draw.date + "' is not YYYYMMDD";
    if (!parsePeriodText(draw.periodNo)) {
        return "period '" + draw.periodNo + "' is not 001 to 120";
    }
    if (!parseDateTimeText(draw.drawTime)) {
        return "draw time '" + draw.drawTime + "' is not YYYY-MM-DD HH:MM:SS";
    }
    if (!isDrawNumbers(draw.numbers)) {
        return "numbers '" + draw.numbers + "' are not five digits";
    }
    return {};
}

DrawHistory DrawScreen::servable(DrawHistory draws) {
    std::vector<std::string> warnings;
    const auto unservable = [&](const DrawRecord& draw) {
        const std::string reason = unservableReason(draw);
        if (reason.empty()) return false;
        std::lock_guard lock(mutex_);
        // All five fields joined with NUL separators, so a row that differs in any field counts as
        // new and adjacent fields cannot run together.
        const std::string row = draw.date + '\0' + draw.periodNo + '\0' + draw.drawTime + '\0' +
                                draw.numbers + '\0' + std::to_string(draw.seedValue);
        if (named_.size() < kNamedAtMost) {
            if (named_.insert(row).second) {
                warnings.push_back("warning: the stored draw " + displayPeriod(draw) +
                                   " is not served: " + reason);
            }
        } else if (!toldOfMore_ && !named_.contains(row)) {
            toldOfMore_ = true;
            warnings.push_back("warning: more stored draws are left out, not named one by one");
        }
        return true;
    };
    draws.erase(std::remove_if(draws.begin(), draws.end(), unservable), draws.end());
    // Warnings are gathered during the erase and logged only after the lock is released.
    for (const std::string& warning : warnings) logLine(warning);
    return draws;
}

}  // namespace sscplan::appserver
