/*
 * Runs the two start-up phases, connect and then loadData, against scripted fakes for each case in
 * a table, and checks the journal those fakes write as each port is used. The fixture wires one
 * ScriptedClient, JournalPorts and JournalView into a StartupSequence whose services share one
 * journal, clock and edition, so the order of journal entries shows the order of the steps. Each
 * StartupCase sets which endpoints answer, what version the server offers, whether the update
 * prompt is accepted and whether the recent-draws query answers. It also states the expected phase
 * results and the shown messages. Phase two runs only when phase one returned true.
 */
#include "desktop/startup_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/init_settings.h"
#include "common/edition.h"
#include "draws/draw_clock.h"
#include "plans/plan_board.h"
#include "plans/plan_engine.h"
#include "plans/plan_prototypes.h"
#include "platform/clock.h"
#include "tests/desktop/app_fakes.h"
#include "update/update_check.h"

namespace sscplan {
namespace {

using testing::Journal;

// Fixed Unix time the fake clock starts at; the newest-draw answer below is given this time plus
// 600.
constexpr std::int64_t kStart = 1'800'000'000;
// Primary and fallback addresses; the fake client's reachable map is keyed by exactly these two
// strings, and the journal must start with an init against the first.
const Endpoints kEndpoints{"http://127.0.0.1:19300/appinit.php", "http://127.0.0.1:19200/"};
// Bytes handed to UpdateCheck as the updater image; the test checks only whether the hand-over
// happened, never these contents.
const std::array<std::uint8_t, 4> kUpdaterImage{1, 2, 3, 4};
// Expected as the only shown message when neither endpoint answers.
constexpr const char* kInitFailed = "初始化连接服务器失败！：服务器访问失败! 错误代码：9999";

// Builds count rows newest first: the period is 1000 + 50 - i with its first digit dropped, so i =
// 0 gives "050" and i = 49 gives "001". The numbers end in i mod 10 and the seed is 100 + i. Past
// 51 rows the periods shrink to two digits, since 999 loses its first digit.
DrawTable recentDraws(int count) {
    DrawTable table;
    for (int i = 0; i < count; ++i) {
        const std::string period = std::to_string(1000 + 50 - i).substr(1);  // "050" down
        table.push_back({"20261211", period, "2026-12-11 10:00:00", "1234" + std::to_string(i % 10),
                         std::to_string(100 + i)});
    }
    return table;
}

// One table row: the first six fields script the fakes and the last three are the expected
// results. messages lists, in order, every text the ports are expected to show.
struct StartupCase {
    const char* name;
    bool primaryUp;
    bool fallbackUp;
    const char* offeredVersion;
    bool updateAccepted;
    bool drawsAnswer;
    bool connects;  // phase one's result
    bool loads;     // phase two's result (run only after phase one succeeded)
    std::vector<std::string> messages;
};

// Lets gtest print a case by its name alone in failure output, instead of a byte dump of the
// struct.
void PrintTo(const StartupCase& value, std::ostream* out) { *out << value.name; }

// The running edition with its bet range derived before start-up sees it; the test asserts that
// the plan name it carries is not empty.
EditionInfo derivedEdition() {
    EditionInfo edition = thisEdition();
    deriveBetRange(edition);
    return edition;
}

class StartupSequenceTest : public ::testing::TestWithParam<StartupCase> {
  protected:
    // Scripts the client from the current parameter before any test body runs: reachability per
    // endpoint, the settings the server hands out, and the draw answers phase two reads. The
    // advert address set here is the one later expected in settings and in the journal.
    StartupSequenceTest() {
        const StartupCase& c = GetParam();
        client.reachable = {{kEndpoints.primary, c.primaryUp}, {kEndpoints.fallback, c.fallbackUp}};
        client.settings.advert1 = "http://127.0.0.1:19200/panel";
        client.settings.version = c.offeredVersion;
        client.drawsAnswer = c.drawsAnswer;
        client.table = recentDraws(50);
        client.latestPeriodText = "20261211050";
        client.newestTexts = testing::newestAnswer("050", "12340", "051", kStart + 600);
    }

    // Exact match against a whole journal entry.
    bool contains(const std::string& entry) const {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
    // Counts entries that begin with prefix; rfind at position 0 matches only at the start, so
    // "history " counts history writes and not entries that merely contain the word.
    std::ptrdiff_t count(const std::string& prefix) const {
        return std::count_if(journal.begin(), journal.end(),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }

    // Members are built in declaration order, so the journal, clock and fakes exist before the
    // objects further down that take references to them; moving these below their users would hand
    // out references to unbuilt objects.
    Journal journal;
    EditionInfo edition = derivedEdition();
    FixedClock clock{5000, kStart};
    testing::NoTransport transport;
    testing::JournalEvents events{journal};
    testing::ScriptedClient client{journal, transport, clock, events};
    InitSettings settings;
    // Every prompt gets the case's answer: Ok accepts the update offer, Cancel declines it.
    testing::JournalPorts ports{
        journal, GetParam().updateAccepted ? testing::Answer::Ok : testing::Answer::Cancel};
    UpdateCheck update{edition, "/run/更新器", kUpdaterImage,
                       UpdateCheckPorts{ports, events, ports, ports, ports, ports}};
    PlanPrototypes prototypes;
    PlanEngine engine{clock, prototypes};
    DrawHistory history;
    PlanBoard board{engine, history, clock, events, edition.planName, [] { return 3; }};
    DrawClock drawClock{client, clock};
    testing::JournalView view{journal};
    testing::JournalHost host{journal};
    testing::JournalPlanBox box{journal};
    // Declared last so that every service it borrows is already constructed.
    StartupSequence startup{StartupServices{edition, kEndpoints, client, settings, ports, ports,
                                            events, update, board, engine, drawClock, history,
                                            view}};
};

TEST_P(StartupSequenceTest, EachFailingStepStopsTheChainWithItsMessage) {
    const StartupCase& c = GetParam();
    ASSERT_FALSE(edition.planName.empty());
    const bool connected = startup.connect(host, box);
    EXPECT_EQ(connected, c.connects) << ::testing::PrintToString(journal);
    // The && runs loadData only after a successful connect, as the sequence requires.
    const bool loaded = connected && startup.loadData(host);
    EXPECT_EQ(loaded, c.loads) << ::testing::PrintToString(journal);
    // Compared as a whole ordered list, so an extra, missing or reordered message fails the case.
    EXPECT_EQ(ports.shown, c.messages);

    // The primary endpoint first; the fallback only when the primary failed.
    EXPECT_EQ(journal.front(), "init " + kEndpoints.primary);
    // The fallback is tried exactly when the primary is down, whether or not the fallback then
    // answers.
    EXPECT_EQ(contains("init " + kEndpoints.fallback), !c.primaryUp);
    // Settings only from a server that answered.
    EXPECT_EQ(settings.advert1, c.primaryUp || c.fallbackUp ? client.settings.advert1 : "");
    // The plan board writes into the box only once phase one is through.
    EXPECT_EQ(board.planSpecText().empty(), !connected);
    // Nothing of phase two after a failure of phase one; nothing shown after a failed fetch.
    EXPECT_EQ(contains("select draws 50"), connected);
    // A successful load writes one history entry for each of the 50 scripted draws, and none
    // otherwise.
    EXPECT_EQ(count("history "), loaded ? 50 : 0);
    EXPECT_EQ(contains("apply formula periods"), loaded);
    if (loaded) {
        EXPECT_TRUE(contains("web http://127.0.0.1:19200/panel"));
        EXPECT_TRUE(contains("current 20261211-050 12340"));
        // Applying formula periods is the final step of a successful load.
        EXPECT_EQ(journal.back(), "apply formula periods");
        EXPECT_EQ(history.size(), 50u);
    }
    // The loading window goes before a failed connection's or an update's message.
    const bool offered = std::string(c.offeredVersion) == "9.9";
    // On a successful start-up the loading window is never closed by the sequence; it closes only
    // on total connection failure or an update offer.
    EXPECT_EQ(contains("loading closed"), !(c.primaryUp || c.fallbackUp) || offered);
    if (contains("loading closed") && !c.messages.empty()) {
        // Both iterators point into the same journal, so comparing them checks that the close
        // comes before the first shown message.
        EXPECT_LT(std::find(journal.begin(), journal.end(), "loading closed"),
                  std::find(journal.begin(), journal.end(), "message " + c.messages.front()));
    }
    // The hand-over ends the program; nothing else does.
    EXPECT_EQ(contains("end 0"), c.updateAccepted && offered);
}

// Prompt expected in both update cases; it names the offered version 9.9.
const std::string kUpdatePrompt = "Zindra平刷后二直选单式已经更新至9.9\r\n点击确定立即更新";

// The generator names each instance after its case, so a report shows NoServer or UpdateDeclined
// instead of an index. RecentDrawsRefused passes phase one but fails phase two with two messages:
// the refused query's text, then the general fetch failure.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartupSequenceTest,
    ::testing::Values(
        StartupCase{"AllStepsSucceed", true, true, "", false, true, true, true, {}},
        StartupCase{"FallbackAfterPrimary", false, true, "", false, true, true, true, {}},
        StartupCase{"NoServer", false, false, "", false, true, false, false, {kInitFailed}},
        StartupCase{
            "UpdateDeclined", true, true, "9.9", false, true, false, false, {kUpdatePrompt}},
        StartupCase{"UpdateAccepted", true, true, "9.9", true, true, false, false, {kUpdatePrompt}},
        StartupCase{"SameVersionOffered", true, true, "1.41", false, true, true, true, {}},
        StartupCase{"RecentDrawsRefused",
                    true,
                    true,
                    "",
                    false,
                    false,
                    true,
                    false,
                    {"查询最近开奖数据失败！获取最新开奖数据失败!拒绝访问 错误代码：1001",
                     "获取网络开奖数据失败！"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sscplan
