/*
 * Tests DrawClock, which polls a CloudClient for the latest period and the newest draw, publishes
 * a DrawPair when the period changes and turns the announced next draw time into a countdown text.
 * The fixture pairs a FixedClock the tests move by hand with a ScriptedClient whose answers, call
 * counts and mid-call hooks let each test steer one poll. The two overridden queries never touch
 * the transport, which answers empty anyway. formatRemaining and readDrawTime are tested on their
 * own first. The remaining tests fix when refresh polls and publishes, and how an unreadable or
 * far past draw time is shown.
 */
#include "draws/draw_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/cloud_client.h"
#include "platform/clock.h"

namespace sscplan {
namespace {

// Answers every request with an empty body, so nothing in these tests reaches the network.
class NoTransport final : public HttpTransport {
  public:
    std::string post(const std::string&, const std::string&) override { return {}; }
    std::string get(const std::string&) override { return {}; }
    std::string plainGet(const std::string&) override { return {}; }
};

// A client whose two draw-clock queries answer what the test says and count the calls.
class ScriptedClient final : public CloudClient {
  public:
    ScriptedClient(HttpTransport& transport, const Clock& clock, EventPump& events)
        : CloudClient(transport, clock, events) {}

    // Counts the call, runs the hook if one is set, then returns the scripted text; the hook lets
    // a test move the clock or re-enter refresh while a poll is in progress.
    std::string latestPeriod() override {
        ++latestPeriodCalls;
        if (duringLatestPeriod) duringLatestPeriod();
        return latestPeriodText;
    }
    // Fails when newestDrawAnswers is false; otherwise copies the scripted texts and succeeds only
    // when they are not empty, so an empty script also reads as a failure.
    bool newestDraw(std::vector<std::string>& out) override {
        ++newestDrawCalls;
        if (duringNewestDraw) duringNewestDraw();
        if (!newestDrawAnswers) return false;
        out = newestDrawTexts;
        return !out.empty();
    }

    std::string latestPeriodText;
    std::vector<std::string> newestDrawTexts;
    bool newestDrawAnswers = true;
    std::function<void()> duringLatestPeriod;
    std::function<void()> duringNewestDraw;
    int latestPeriodCalls = 0;
    int newestDrawCalls = 0;
};

// Eight texts in the order DrawClock reads them: date, period, draw time, numbers and seed of the
// latest draw, then date, period and draw time of the next one. Index 7 is the next draw time that
// drawTimeOf overwrites.
std::vector<std::string> newestTexts(const std::string& periodNo, const std::string& nextPeriodNo,
                                     const std::string& nextDrawTime) {
    return {"20261211", periodNo,   "2026-12-11 10:00:00", "12345",
            "777",      "20261211", nextPeriodNo,          nextDrawTime};
}

constexpr std::int64_t kStart = 1'800'000'000;

class DrawClockTest : public ::testing::Test {
  protected:
    NoTransport transport;
    FixedClock clock{0, kStart};
    NoEventPump events;
    ScriptedClient client{transport, clock, events};
    DrawClock drawClock{client, clock};

    // Publishes draw 050 with the next one due `secondsAhead` from now.
    void publishFirst(std::int64_t secondsAhead) {
        client.latestPeriodText = "20261211050";
        client.newestDrawTexts = newestTexts("050", "051", "");
        const auto next = kStart + secondsAhead;
        drawTimeOf(next);
        DrawPair pair;
        // An ASSERT in a void helper returns only from the helper; the calling test keeps running,
        // so its later expectations may report knock-on failures.
        ASSERT_TRUE(drawClock.refresh(pair));
    }
    // Writes the time in the local date-time text that readDrawTime parses, so the round trip
    // gives back unixSeconds.
    void drawTimeOf(std::int64_t unixSeconds) {
        client.newestDrawTexts[7] = localDateTimeText(unixSeconds);
    }
};

// Negative counts give an empty text, and minutes are not capped at two digits: 6000 seconds is
// 100：00 and 61234 is 1020 minutes and 34 seconds.
TEST(FormatRemaining, MinutesAndSecondsWithFullWidthColon) {
    struct Row {
        std::int32_t seconds;
        const char* text;
    };
    const Row rows[] = {{-1, ""},          {-6000, ""},        {0, "00：00"},  {9, "00：09"},
                        {59, "00：59"},    {60, "01：00"},     {65, "01：05"}, {5999, "99：59"},
                        {6000, "100：00"}, {61234, "1020：34"}};
    for (const Row& row : rows) {
        EXPECT_EQ(DrawClock::formatRemaining(row.seconds), row.text) << row.seconds;
    }
}

// Dashes and slashes give the same instant, and the leap day 2020-02-29 is accepted.
TEST(ReadDrawTime, LocalDateTimeWithDashesOrSlashes) {
    const auto expected = localToUnixSeconds(2026, 12, 11, 10, 5, 30);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(readDrawTime("2026-12-11 10:05:30"), *expected);
    EXPECT_EQ(readDrawTime("2026/12/11 10:05:30"), *expected);
    EXPECT_EQ(readDrawTime("2020-02-29 00:00:00"), localToUnixSeconds(2020, 2, 29, 0, 0, 0));
}

// Any deviation falls back to kEarliestDrawTime rather than failing: a missing time part, a T
// separator, mixed separators, hour 24, a trailing space, or text with no number.
TEST(ReadDrawTime, AnythingElseIsTheEarliestDateTime) {
    for (const char* text :
         {"", "2026-12-11", "2026-12-11T10:05:30", "2026-12/11 10:05:30", "2026-13-11 10:05:30",
          "2026-12-11 24:00:00", "2026-12-11 10:05:30 ", "abcd-ef-gh ij:kl:mn", "1.5",
          // Days the month lacks are not carried into the next month.
          "2019-02-31 00:00:00", "2019-02-29 12:00:00", "2026-04-31 10:00:00"}) {
        EXPECT_EQ(readDrawTime(text), kEarliestDrawTime) << text;
    }
}

// The first call has no earlier poll to wait for. A draw 65 seconds ahead shows as 01：05, and the
// poll time is the clock's now.
TEST_F(DrawClockTest, FirstRefreshPollsAndPublishes) {
    client.latestPeriodText = "20261211050";
    client.newestDrawTexts = newestTexts("050", "051", "");
    drawTimeOf(kStart + 65);
    DrawPair pair;
    EXPECT_TRUE(drawClock.refresh(pair));
    EXPECT_EQ(pair.latest.periodNo, "050");
    EXPECT_EQ(pair.latest.numbers, "12345");
    EXPECT_EQ(pair.latest.seedValue, 777);
    EXPECT_EQ(pair.next.periodNo, "051");
    EXPECT_EQ(drawClock.published(), pair);
    EXPECT_EQ(drawClock.nextDrawTime(), kStart + 65);
    EXPECT_EQ(drawClock.countdownText(), "01：05");
    EXPECT_FALSE(drawClock.pollBusy());
    EXPECT_EQ(drawClock.lastPollTime(), kStart);
}

// Two gates: at least six seconds since the last poll, and the clock at or past the next draw
// time. At +5 the first gate blocks; at +29 the second does, so latestPeriod stays at one call. At
// +30 it polls, but the server still has 050, so nothing is published. One second later the time
// left is negative and the countdown is empty.
TEST_F(DrawClockTest, NoPollBeforeSixSecondsNorBeforeTheDrawIsDue) {
    publishFirst(30);
    DrawPair pair;
    clock.setUnixSeconds(kStart + 5);
    EXPECT_FALSE(drawClock.refresh(pair));
    clock.setUnixSeconds(kStart + 29);
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_EQ(client.latestPeriodCalls, 1);
    // Due at the announced second itself; 0 left shows 00：00.
    clock.setUnixSeconds(kStart + 30);
    EXPECT_EQ(drawClock.countdownText(), "00：00");
    client.latestPeriodText = "20261211050";
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_EQ(client.latestPeriodCalls, 2);
    clock.setUnixSeconds(kStart + 31);
    EXPECT_EQ(drawClock.countdownText(), "");
}

// With the draw already due, +6 passes both gates. The same period on the server means
// latestPeriod is asked but newestDraw is not, and the poll time still moves to +6.
TEST_F(DrawClockTest, SamePeriodOnTheServerMakesNoNewestDrawQuery) {
    publishFirst(0);
    clock.setUnixSeconds(kStart + 6);
    client.latestPeriodText = "20261211050";
    DrawPair pair;
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_EQ(client.newestDrawCalls, 1);
    EXPECT_EQ(drawClock.lastPollTime(), kStart + 6);
}

// The new period is fetched with newestDraw and published, and the next draw time is read from the
// slash form. The hook moves the clock during the fetch, so the poll time is +9 rather than +7.
TEST_F(DrawClockTest, NewPeriodIsPublished) {
    publishFirst(0);
    clock.setUnixSeconds(kStart + 7);
    client.latestPeriodText = "20261211051";
    client.newestDrawTexts = newestTexts("051", "052", "2026/12/11 10:20:00");
    // The fetch takes time: the poll time afterwards is when it ended.
    client.duringNewestDraw = [&] { clock.setUnixSeconds(kStart + 9); };
    DrawPair pair;
    EXPECT_TRUE(drawClock.refresh(pair));
    EXPECT_EQ(drawClock.published().latest.periodNo, "051");
    EXPECT_EQ(drawClock.nextDrawTime(), readDrawTime("2026-12-11 10:20:00"));
    EXPECT_EQ(drawClock.lastPollTime(), kStart + 9);
}

// The period text differs from the published one, so newestDraw is queried. Its own period is
// still 050, so refresh fills the caller's pair with the fetched texts, returns false and leaves
// the published pair unchanged.
TEST_F(DrawClockTest, SamePeriodInTheNewestDrawIsNotNewButOverwritesThePair) {
    publishFirst(0);
    clock.setUnixSeconds(kStart + 6);
    client.latestPeriodText = "20261211051\n";  // a trailing line break never equals
    client.newestDrawTexts = newestTexts("050", "051", "");
    client.newestDrawTexts[3] = "99999";
    DrawPair pair;
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_EQ(client.newestDrawCalls, 2);
    EXPECT_EQ(pair.latest.numbers, "99999");
    EXPECT_EQ(drawClock.published().latest.numbers, "12345");
}

// Seven or nine texts are rejected before the caller's pair is written, and the busy flag is
// cleared on that path too. Adding six seconds per round lets each round poll.
TEST_F(DrawClockTest, NewestDrawWithOtherThanEightTextsIsIgnored) {
    for (std::size_t count : {7u, 9u}) {
        client.latestPeriodText = "20261211050";
        client.newestDrawTexts = newestTexts("050", "051", "");
        client.newestDrawTexts.resize(count, "x");
        DrawPair pair;
        pair.latest.periodNo = "untouched";
        clock.setUnixSeconds(clock.unixSeconds() + 6);
        EXPECT_FALSE(drawClock.refresh(pair)) << count;
        EXPECT_EQ(pair.latest.periodNo, "untouched");
        EXPECT_FALSE(drawClock.pollBusy());
    }
    EXPECT_EQ(drawClock.published(), DrawPair{});
}

// Before any publication, an empty period text ends the poll before newestDraw. After publishFirst
// with the draw 100 seconds overdue, an empty text no longer matches the published period, so
// newestDraw is asked again, for two calls in all.
TEST_F(DrawClockTest, EmptyLatestPeriodSkipsTheQueryOnlyBeforeTheFirstPublication) {
    client.latestPeriodText = "";
    client.newestDrawTexts = newestTexts("050", "051", "");
    DrawPair pair;
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_EQ(client.newestDrawCalls, 0);

    clock.setUnixSeconds(kStart + 6);
    publishFirst(-100);
    clock.setUnixSeconds(kStart + 12);
    client.latestPeriodText = "";
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_EQ(client.newestDrawCalls, 2);
}

// A refresh made from inside a poll returns false at once with no second latestPeriod call, while
// the outer call still publishes and clears pollBusy.
TEST_F(DrawClockTest, NestedRefreshDuringAPollReturnsAtOnce) {
    client.latestPeriodText = "20261211050";
    client.newestDrawTexts = newestTexts("050", "051", "");
    bool nestedResult = true;
    client.duringLatestPeriod = [&] {
        DrawPair nested;
        EXPECT_TRUE(drawClock.pollBusy());
        nestedResult = drawClock.refresh(nested);
    };
    DrawPair pair;
    EXPECT_TRUE(drawClock.refresh(pair));
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(client.latestPeriodCalls, 1);
    EXPECT_FALSE(drawClock.pollBusy());
}

// A failed newestDraw still records the poll time and leaves pollBusy false, so a later refresh is
// not locked out.
TEST_F(DrawClockTest, FailedNewestDrawClearsTheBusyFlag) {
    client.latestPeriodText = "20261211050";
    client.newestDrawAnswers = false;
    DrawPair pair;
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_FALSE(drawClock.pollBusy());
    EXPECT_EQ(drawClock.lastPollTime(), kStart);
}

// An unreadable next draw time becomes kEarliestDrawTime, which is in the past, so the due gate
// never blocks and the poll six seconds later goes ahead.
TEST_F(DrawClockTest, UnreadableDrawTimeKeepsPollingAndShowsNoCountdown) {
    client.latestPeriodText = "20261211050";
    client.newestDrawTexts = newestTexts("050", "051", "morgen");
    DrawPair pair;
    ASSERT_TRUE(drawClock.refresh(pair));
    EXPECT_EQ(drawClock.nextDrawTime(), kEarliestDrawTime);
    // Far in the past, and not wrapped into a countdown by 32-bit truncation.
    EXPECT_EQ(drawClock.countdownText(), "");
    clock.setUnixSeconds(kStart + 6);
    client.latestPeriodText = "20261211051";
    client.newestDrawTexts = newestTexts("051", "052", "morgen");
    EXPECT_TRUE(drawClock.refresh(pair));
    EXPECT_EQ(client.latestPeriodCalls, 2);
}

TEST_F(DrawClockTest, DrawTimeLongPastGivesNoCountdown) {
    // About 4e9 seconds before the clock's now: truncating the difference to 32 bits by
    // wrapping would turn it into a countdown of days.
    client.latestPeriodText = "20261211050";
    client.newestDrawTexts = newestTexts("050", "051", "1900-01-01 00:00:00");
    DrawPair pair;
    ASSERT_TRUE(drawClock.refresh(pair));
    ASSERT_LT(drawClock.nextDrawTime() - kStart, -(std::int64_t{1} << 31));
    EXPECT_EQ(drawClock.countdownText(), "");
}

// The period that decides whether a draw is new is matched without its date, so 050 of the next
// day counts as the period already published. Only latestPeriod is asked, and newestDraw stays at
// one call.
TEST_F(DrawClockTest, SamePeriodNumberOfTheNextDayIsNotNew) {
    publishFirst(0);
    clock.setUnixSeconds(kStart + 6);
    client.latestPeriodText = "20261212050";
    client.newestDrawTexts = newestTexts("050", "051", "");
    client.newestDrawTexts[0] = "20261212";
    DrawPair pair;
    EXPECT_FALSE(drawClock.refresh(pair));
    EXPECT_EQ(client.newestDrawCalls, 1);
}

}  // namespace
}  // namespace sscplan
