/*
 * Reads the server's draw-time text into Unix seconds, formats the countdown to the next draw, and
 * polls the server for a newly published draw. refresh works only with the clock's own state: the
 * time of the last poll, a busy flag, the published draw pair, and the next draw time. The next
 * draw time is read from the published pair's announced draw, so the countdown and the moment
 * polling resumes both follow the last accepted answer.
 */
#include "draws/draw_clock.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "client/cloud_client.h"
#include "common/decimal.h"
#include "common/text.h"
#include "platform/clock.h"

namespace sscplan {
namespace {

// For example, after a poll at second 100, refresh declines to poll again until second 106.
constexpr std::int64_t kPollInterval = 6;  // seconds between the starts of two polls
// The first five texts are the latest draw's fields; the last three are the next draw's date,
// period and time.
constexpr std::size_t kNewestDrawTexts = 8;

// Reads exactly `width` ASCII digits at `pos`.
bool readNumber(const std::string& text, std::size_t pos, std::size_t width, int& out) {
    // Fails when the digits would run past the end of the text.
    if (pos + width > text.size()) return false;
    const auto value = readDecimal<int>(std::string_view(text).substr(pos, width));
    if (!value) return false;
    out = *value;
    return true;
}

std::string twoDigits(std::int32_t value) {
    // Adds one leading zero below 10, so 7 becomes "07", while 125 stays "125".
    std::string text = value < 10 ? "0" : "";
    text += std::to_string(value);
    return text;
}

}  // namespace

// Any text that does not match the fixed layout, or whose parts do not form a local time, gives
// kEarliestDrawTime. Because the current time is then past the next draw, polling is never held
// back by a bad time.
std::int64_t readDrawTime(const std::string& text) {
    // YYYY-MM-DD HH:MM:SS, 19 characters; the date parts may be separated by "/" instead.
    if (text.size() != 19) return kEarliestDrawTime;
    const char dateSeparator = text[4];
    if ((dateSeparator != '-' && dateSeparator != '/') || text[7] != dateSeparator ||
        text[10] != ' ' || text[13] != ':' || text[16] != ':') {
        return kEarliestDrawTime;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, 0, 4, year) || !readNumber(text, 5, 2, month) ||
        !readNumber(text, 8, 2, day) || !readNumber(text, 11, 2, hour) ||
        !readNumber(text, 14, 2, minute) || !readNumber(text, 17, 2, second)) {
        return kEarliestDrawTime;
    }
    return localToUnixSeconds(year, month, day, hour, minute, second).value_or(kEarliestDrawTime);
}

std::string DrawClock::formatRemaining(std::int32_t seconds) {
    if (seconds < 0) return {};
    // For example, 125 seconds gives "02：05", using a full-width colon. Minutes are not capped, so
    // 6000 seconds gives "100：00".
    return twoDigits(seconds / 60) + "：" + twoDigits(seconds % 60);
}

std::string DrawClock::countdownText() const {
    // Held within 32 bits rather than wrapped, so that a draw time far in the past never
    // turns into a long countdown.
    const std::int64_t left = nextDrawTime_ - clock_.unixSeconds();
    const std::int64_t held = std::clamp<std::int64_t>(
        left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    return formatRemaining(static_cast<std::int32_t>(held));
}

bool DrawClock::fetchNewest(DrawPair& out) {
    std::vector<std::string> texts;
    // out is filled only after the count of eight has been checked, so a failed fetch leaves it as
    // it was.
    if (!client_.newestDraw(texts) || texts.size() != kNewestDrawTexts) return false;
    out.latest.date = texts[0];
    out.latest.periodNo = texts[1];
    out.latest.drawTime = texts[2];
    out.latest.numbers = texts[3];
    // Text without digits gives a seed of 0.
    out.latest.seedValue = textToInt(texts[4]);
    out.next.date = texts[5];
    out.next.periodNo = texts[6];
    out.next.drawTime = texts[7];
    return true;
}

bool DrawClock::refresh(DrawPair& out) {
    // The gates run in order: a poll already running, less than kPollInterval since the last poll,
    // then the announced draw time not yet reached.
    if (pollBusy_) return false;
    const std::int64_t now = clock_.unixSeconds();
    if (now < lastPollTime_ + kPollInterval) return false;
    if (now < nextDrawTime_) return false;
    // This is set before the server call, so a poll that fails still waits a full interval before
    // the next one.
    lastPollTime_ = now;
    pollBusy_ = true;

    const std::string latest = client_.latestPeriod();
    const std::size_t length = characterCount(latest);
    // For example, a latest period text "20261211045" is reduced to "045" and compared with the
    // published periodNo. A text of three characters or fewer is compared whole.
    const std::string lastThree = length > 3 ? characterSlice(latest, length - 3) : latest;
    if (lastThree == published_.latest.periodNo) {
        pollBusy_ = false;
        return false;
    }
    if (!fetchNewest(out)) {
        pollBusy_ = false;
        return false;
    }
    pollBusy_ = false;
    // The interval is counted again from the end of the fetch.
    lastPollTime_ = clock_.unixSeconds();
    // When the period is the same, published_ and nextDrawTime_ stay as they were, so the next
    // refresh polls again after one interval.
    if (out.latest.periodNo == published_.latest.periodNo) return false;
    published_ = out;
    // An unreadable next draw time gives kEarliestDrawTime, which keeps polling going once per
    // interval.
    nextDrawTime_ = readDrawTime(published_.next.drawTime);
    return true;
}

}  // namespace sscplan
