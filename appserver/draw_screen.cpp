#include "appserver/draw_screen.h"

#include <algorithm>
#include <cstdio>

#include "appserver/log_line.h"
#include "appserver/schedule.h"

namespace sscplan::appserver {
namespace {

std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

std::string unservableReason(const DrawRecord& draw) {
    if (!parseDateText(draw.date)) return "date '" + printable(draw.date) + "' is not YYYYMMDD";
    if (!parsePeriodText(draw.periodNo)) {
        return "period '" + printable(draw.periodNo) + "' is not 001 to 120";
    }
    if (!parseDateTimeText(draw.drawTime)) {
        return "draw time '" + printable(draw.drawTime) + "' is not YYYY-MM-DD HH:MM:SS";
    }
    if (!isDrawNumbers(draw.numbers)) {
        return "numbers '" + printable(draw.numbers) + "' are not five digits";
    }
    return {};
}

DrawHistory DrawScreen::servable(DrawHistory draws) {
    std::vector<std::string> warnings;
    const auto unservable = [&](const DrawRecord& draw) {
        const std::string reason = unservableReason(draw);
        if (reason.empty()) return false;
        std::lock_guard lock(mutex_);
        const std::string row = draw.date + '\0' + draw.periodNo + '\0' + draw.drawTime + '\0' +
                                draw.numbers + '\0' + std::to_string(draw.seedValue);
        if (named_.size() < kNamedAtMost) {
            if (named_.insert(row).second) {
                warnings.push_back("warning: the stored draw " + printable(displayPeriod(draw)) +
                                   " is not served: " + reason);
            }
        } else if (!toldOfMore_ && !named_.contains(row)) {
            toldOfMore_ = true;
            warnings.push_back("warning: more stored draws are left out, not named one by one");
        }
        return true;
    };
    draws.erase(std::remove_if(draws.begin(), draws.end(), unservable), draws.end());
    for (const std::string& warning : warnings) logLine(warning);
    return draws;
}

}  // namespace sscplan::appserver
