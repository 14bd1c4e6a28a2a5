/*
 * Checks DrawTimerHandler::onDrawTimer against the real draw clock, plan board and plan engine,
 * with a fake server, clock, window and plan box that each write entries into one shared journal.
 * SetUp loads the edition's plan specs, attaches the board to the fake box and refreshes the draw
 * clock once, so every test starts with draw 050 current and 051 due at kStart + 600. The journal
 * is then emptied, so tests see only what the timer wrote. ticksThatRan tells which ticks did
 * work. firstIndexOf locates entries, so the tests can check the order of the steps.
 */
#include "desktop/draw_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/edition.h"
#include "draws/draw_clock.h"
#include "plans/plan_board.h"
#include "plans/plan_engine.h"
#include "plans/plan_prototypes.h"
#include "plans/plan_spec.h"
#include "platform/clock.h"
#include "tests/desktop/app_fakes.h"

namespace sscplan {
namespace {

using testing::Journal;

// A Unix-seconds base for the fake clock. Draw 051 is due 600 seconds after it, so a tick at
// kStart shows a countdown of 10：00.
constexpr std::int64_t kStart = 1'800'000'000;

// The timer body over the real draw clock, plan board and engine; the server, the clock,
// the window and the plan box are fakes that write into one journal.
class DrawTimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        edition = thisEdition();
        // An ASSERT in SetUp ends the test at this point if no bet range can be derived from the
        // edition, before any spec is loaded.
        ASSERT_TRUE(deriveBetRange(edition));
        loadPlanSpecs(engine, edition.planSpec);
        board.attach(box, edition.planSpec);
        // The draw clock learns the schedule: draw 050 out, 051 due in ten minutes.
        client.latestPeriodText = "20261211050";
        client.newestTexts = testing::newestAnswer("050", "12345", "051", kStart + 600);
        DrawPair first;
        ASSERT_TRUE(drawClock.refresh(first));
        currentDraw = first;
        // Emptied after the refresh, so nothing the set-up refresh wrote counts as work done by a
        // timer tick.
        journal.clear();
    }

    // The tick numbers (1-based) on which the body wrote into the journal.
    std::vector<int> ticksThatRan(int ticks) {
        std::vector<int> ran;
        for (int tick = 1; tick <= ticks; ++tick) {
            // A tick counts as having run only when the journal grew during it; a tick whose body
            // writes nothing is indistinguishable from a skipped one.
            const std::size_t before = journal.size();
            handler.onDrawTimer();
            if (journal.size() != before) ran.push_back(tick);
        }
        return ran;
    }

    // The newest draw 051 comes out and the server announces it.
    void drawIsOut() {
        // One second past the due time kStart + 600, so the handler treats 051 as due.
        clock.setUnixSeconds(kStart + 601);
        client.latestPeriodText = "20261211051";
        client.newestTexts = testing::newestAnswer("051", "98765", "052", kStart + 1200);
    }

    std::ptrdiff_t firstIndexOf(const std::string& prefix) const {
        // rfind(prefix, 0) == 0 is a starts-with test; the result is the first matching entry's
        // position, or -1 when no entry matches.
        const auto it = std::find_if(journal.begin(), journal.end(),
                                     [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        return it == journal.end() ? -1 : it - journal.begin();
    }

    Journal journal;
    EditionInfo edition;
    // Uptime 5000 ms and Unix time kStart; tests move only the Unix seconds.
    FixedClock clock{5000, kStart};
    testing::NoTransport transport;
    testing::JournalEvents events{journal};
    // Members are built in declaration order, so the journal, clock, transport and events must
    // stay declared above the client, clock, board and handler that take references to them.
    testing::ScriptedClient client{journal, transport, clock, events};
    DrawClock drawClock{client, clock};
    testing::JournalView view{journal};
    testing::JournalPlanBox box{journal};
    PlanPrototypes prototypes;
    PlanEngine engine{clock, prototypes};
    DrawHistory history;
    PlanBoard board{engine, history, clock, events, "后二单式", [] { return 1; }};
    DrawPair currentDraw;
    // The handler receives the fixture's currentDraw and history; tests read them after the ticks
    // to see what it stored.
    DrawTimerHandler handler{drawClock, view, events, board, currentDraw, history};
};

TEST_F(DrawTimerTest, BodyRunsOnEveryThirdTick) {
    // Ten ticks run the body only on ticks 3, 6 and 9. Each run writes just the countdown, which
    // stays at 10：00 because the clock does not move.
    EXPECT_EQ(ticksThatRan(10), (std::vector<int>{3, 6, 9}));
    EXPECT_EQ(journal, Journal(3, "time 10：00"));
}

TEST_F(DrawTimerTest, CountdownShownWhileTheDrawIsNotDue) {
    // 65 seconds before the due time, shown as minutes and seconds: 01：05. No draw is added to the
    // history.
    clock.setUnixSeconds(kStart + 535);
    ticksThatRan(3);
    EXPECT_EQ(journal, Journal{"time 01：05"});
    EXPECT_TRUE(history.empty());
}

TEST_F(DrawTimerTest, DueDrawIsAnnouncedThenShownThenPlannedThenListed) {
    drawIsOut();
    ticksThatRan(3);

    const auto announced = firstIndexOf("time 正在开奖……");
    const auto polled = firstIndexOf("latest period");
    const auto shown = firstIndexOf("current 20261211-051 98765");
    const auto planned = firstIndexOf("plan");
    const auto listed = firstIndexOf("history 20261211-051 98765");
    // The announcement must be the very first entry and the pending-events pump the second, both
    // before the server is polled.
    ASSERT_EQ(announced, 0) << ::testing::PrintToString(journal);
    EXPECT_EQ(journal[1], "pending events");
    EXPECT_LT(announced, polled);
    EXPECT_LT(polled, shown);
    EXPECT_LT(shown, planned);
    EXPECT_LT(planned, listed);
    // Listing the draw in the history is the last thing the body does.
    EXPECT_EQ(listed, static_cast<std::ptrdiff_t>(journal.size()) - 1);

    EXPECT_EQ(currentDraw.latest.periodNo, "051");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], currentDraw.latest);
    EXPECT_NE(box.text.find("051"), std::string::npos);
}

TEST_F(DrawTimerTest, DueDrawNotYetOutLeavesEverythingButTheAnnouncement) {
    clock.setUnixSeconds(kStart + 601);  // due, but the server still names period 050
    ticksThatRan(3);
    // Exactly these three entries: the server still names 050, so nothing is shown, planned or
    // listed.
    EXPECT_EQ(journal, (Journal{"time 正在开奖……", "pending events", "latest period"}));
    EXPECT_EQ(currentDraw.latest.periodNo, "050");
    EXPECT_TRUE(history.empty());
}

}  // namespace
}  // namespace sscplan
