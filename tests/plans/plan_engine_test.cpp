/*
 * Exercises PlanEngine directly: its parameters and clearAll, the seeds taken from plan names and
 * the line prefix, period arithmetic, digit splitting and row formatting. It also covers how rows
 * open and settle by window, row dropping, and the replay that tries up to ten seeds per row. Most
 * tests register a ScriptedPlan whose shared PlanScript records every seed, generator state and
 * verified draw, so the expectations can check exactly which calls the engine made and in what
 * order. The fixed clock reports 1000, which enters both live seeds and the per-try step of
 * replayed seeds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/random.h"
#include "common/text.h"
#include "plan_fakes.h"
#include "plans/plan_engine.h"
#include "plans/plan_prototypes.h"
#include "platform/clock.h"

namespace sscplan {
namespace {

using testing::PlanScript;
using testing::ScriptedPlan;

// A first digit of 1 makes the scripted plan hit; any other first digit misses.
constexpr const char* kHit = "10000";
constexpr const char* kMiss = "00000";
constexpr DisplayMode kEveryRow = DisplayMode::kPredictionOnEveryRow;

class PlanEngineTest : public ::testing::Test {
  protected:
    // Registers a scripted plan that hits every draw whose first digit is 1.
    void addScripted(std::int32_t window = 1, DisplayMode mode = kEveryRow,
                     const std::string& name = "测试") {
        // All scripted plans in a test share this script, so its seed list mixes the calls for
        // every registered plan.
        script->hitsWhen = testing::firstDigitIsOne;
        script->fixedPrediction = "7";
        engine.addPlan(ScriptedPlan(script, name, window, mode));
    }
    void feedLive(const std::string& period, const std::string& numbers) {
        // offsetPeriod drops the eight-digit prefix and keeps only the last three digits. The
        // empty fourth argument makes the feed live, with seed 1000.
        ASSERT_TRUE(engine.feedDraw("20240101" + period, numbers, 1000, ""));
    }
    const PlanEntry& entry(std::int32_t index = 1) { return *engine.entryAt(index); }

    FixedClock clock{1000};
    PlanPrototypes prototypes;
    PlanEngine engine{clock, prototypes};
    std::shared_ptr<PlanScript> script = std::make_shared<PlanScript>();
};

TEST_F(PlanEngineTest, StartsWithTheInitialParameters) {
    EXPECT_EQ(engine.targetHitPercent(), 80);
    // With the default reset on, two misses among the three newest settled rows drop the history.
    EXPECT_EQ(engine.resetOnMisses(), 1);
    EXPECT_EQ(engine.maxLines(), 0);
    EXPECT_EQ(engine.prefixSeed(), 0);
    EXPECT_EQ(engine.linePrefix(), "");
    EXPECT_EQ(engine.planCount(), 0);

    addScripted();
    engine.setLinePrefix("abc");
    engine.setMaxLines(4);
    engine.setResetOnMisses(0);
    // clearAll restores every parameter except the hit target, which ends at 0 instead of the
    // initial 80.
    engine.clearAll();
    EXPECT_EQ(engine.planCount(), 0);
    EXPECT_EQ(engine.targetHitPercent(), 0);
    EXPECT_EQ(engine.resetOnMisses(), 1);
    EXPECT_EQ(engine.maxLines(), 0);
    EXPECT_EQ(engine.prefixSeed(), 0);
    EXPECT_EQ(engine.linePrefix(), "");
}

TEST_F(PlanEngineTest, SeedsComeFromTheMd5OfGbkNames) {
    engine.addPlan(ScriptedPlan(script, "abc"));
    engine.addPlan(FiveStarSingleDigitPlan());
    EXPECT_EQ(entry(1).nameSeed, 0x900150);
    EXPECT_EQ(entry(2).nameSeed, 0x4b69f5) << "digest of the GBK bytes of 五星独胆";
    engine.setLinePrefix("abc");
    EXPECT_EQ(engine.prefixSeed(), 1878962024) << "|0x90015098 as a signed 32-bit number|";
}

// The same seeds on every platform: "€" is 0x80 in both GBK converters, and a private-use
// character, which only Windows' code page 936 could give a GBK form, is digested as UTF-8.
TEST_F(PlanEngineTest, SeedsOfNamesAtTheEdgesOfGbk) {
    engine.addPlan(ScriptedPlan(script, "€后二"));
    // \xEE\x80\x80 is the UTF-8 form of U+E000, the first private-use code point.
    engine.addPlan(ScriptedPlan(script, "平刷\xEE\x80\x80"));
    EXPECT_EQ(entry(1).nameSeed, 0xdcb0f4) << "digest of 80 BA F3 B6 FE";
    EXPECT_EQ(entry(2).nameSeed, 0x65ca34) << "digest of the UTF-8 bytes";
}

TEST_F(PlanEngineTest, OffsetPeriod) {
    // Only the last three digits count. Periods run from 001 to 120 and wrap to 001 going up, so
    // 119 + 2 gives 001; going below 001 does not wrap. Text with no number reads as 0.
    const std::tuple<const char*, std::int32_t, const char*> cases[] = {
        {"20240101051", 0, "051"}, {"20240101051", 2, "053"}, {"119", 1, "120"},
        {"119", 2, "001"},         {"120", 1, "001"},         {"001", -1, "000"},
        {"5", 0, "005"},           {"099", 1, "100"},         {"abc", 0, "000"},
    };
    for (const auto& [period, k, result] : cases) {
        EXPECT_EQ(PlanEngine::offsetPeriod(period, k), result) << period << " + " << k;
    }
}

TEST_F(PlanEngineTest, SplitDigitsNeedsExactlyFiveCharacters) {
    DrawDigits out{"kept"};
    // On any length other than five, the output is left as it was.
    EXPECT_FALSE(PlanEngine::splitDigits("1234", out));
    EXPECT_FALSE(PlanEngine::splitDigits("123456", out));
    EXPECT_EQ(out, DrawDigits{"kept"});
    EXPECT_TRUE(PlanEngine::splitDigits("12345", out));
    EXPECT_EQ(out, (DrawDigits{"1", "2", "3", "4", "5"}));
}

TEST_F(PlanEngineTest, FormatEntryRows) {
    PlanEntry e;
    e.name = "五星独胆";
    e.windowLength = 1;
    e.displayMode = DisplayMode::kPredictionOnEveryRow;
    // The fields, in order, are start period, end period, status, prediction, verified period and
    // verified numbers.
    e.lines.push_back({"052", "052", LineStatus::kMissed, "7", "052", "12345"});
    // A one-period window shows a single period, and the prefix goes right before the name.
    EXPECT_EQ(engine.formatEntry(e, ""), "052期 五星独胆【7】 052-12345→无\r\n");
    EXPECT_EQ(engine.formatEntry(e, "前缀"), "052期 前缀五星独胆【7】 052-12345→无\r\n");

    e.windowLength = 3;
    e.lines = {{"052", "054", LineStatus::kOpen, "7", "", ""}};
    // A longer window shows start→end, and an open row ends with 等开 instead of the verified draw.
    EXPECT_EQ(engine.formatEntry(e, ""), "052→054期 五星独胆【7】 等开\r\n");

    e.displayMode = DisplayMode::kNewestPredictionAtEnd;
    e.lines.insert(e.lines.begin(), {"049", "051", LineStatus::kHit, "3", "050", "30000"});
    // In this mode the rows carry no prediction. The newest prediction follows after two blank
    // lines, led by a space.
    EXPECT_EQ(engine.formatEntry(e, ""),
              "049→051期 五星独胆 050-30000→中\r\n052→054期 五星独胆 等开\r\n\r\n\r\n 7\r\n");
    e.displayMode = static_cast<DisplayMode>(3);
    // A mode value outside the named ones keeps only the period part of each row.
    EXPECT_EQ(engine.formatEntry(e, ""), "049→051期 052→054期 ") << "period parts only";
    e.displayMode = DisplayMode::kNewestPredictionAtEnd;
    e.lines.clear();
    EXPECT_EQ(engine.formatEntry(e, ""), "");
}

TEST_F(PlanEngineTest, PlanTextUsesTheLinePrefix) {
    addScripted(1, kEveryRow, "计划");
    feedLive("052", kMiss);
    engine.setLinePrefix("甲");
    // The prefix set after the feed still applies, because the text is built on request. An
    // unknown name gives an empty text.
    EXPECT_EQ(engine.planTextByName("计划"),
              "052期 甲计划【7】 052-00000→无\r\n053期 甲计划【7】 等开\r\n");
    EXPECT_EQ(engine.planText(1), engine.planTextByName("计划"));
    EXPECT_EQ(engine.planTextByName("无此计划"), "");
}

struct WindowScenario {
    const char* label;
    std::int32_t window;
    std::vector<std::pair<const char*, const char*>> draws;  // period, numbers
    const char* text;
};

// A row for window w runs from its start period to start + w - 1, wrapping past 120. A hit settles
// a row at once, but a miss settles it only in its last period, and each settled row opens the
// next at the period after the settling draw. Window 0 gives an end period one before the start,
// so the row 053→052 stays open until 052 is drawn again.
TEST_F(PlanEngineTest, RowsFollowTheirWindow) {
    const WindowScenario scenarios[] = {
        {"three periods, misses until the window ends",
         3,
         {{"051", kMiss}, {"052", kMiss}, {"053", kMiss}},
         "051→053期 测试【7】 053-00000→无\r\n054→056期 测试【7】 等开\r\n"},
        {"three periods, open after two misses",
         3,
         {{"051", kMiss}, {"052", kMiss}},
         "051→053期 测试【7】 等开\r\n"},
        {"three periods, hit in the middle",
         3,
         {{"051", kMiss}, {"052", kHit}},
         "051→053期 测试【7】 052-10000→中\r\n053→055期 测试【7】 等开\r\n"},
        {"a three-period row wraps after 119",
         3,
         {{"119", kHit}},
         "119→001期 测试【7】 119-10000→中\r\n120→001期 测试【7】 等开\r\n"},
        {"a one-period row after 120 is for 001",
         1,
         {{"120", kHit}},
         "120期 测试【7】 120-10000→中\r\n001期 测试【7】 等开\r\n"},
        {"window 0 rows end at the drawn period",
         0,
         {{"052", kHit}, {"053", kMiss}},
         "052→051期 测试【7】 052-10000→中\r\n053→052期 测试【7】 等开\r\n"},
        {"window 0 row settles when its end period comes again",
         0,
         {{"052", kHit}, {"053", kMiss}, {"052", kMiss}},
         "052→051期 测试【7】 052-10000→中\r\n053→052期 测试【7】 052-00000→无\r\n"
         "053→052期 测试【7】 等开\r\n"},
    };
    for (const WindowScenario& s : scenarios) {
        SCOPED_TRACE(s.label);
        // clearAll sets the reset back to 1, so it is turned off again after clearing in each
        // scenario.
        engine.clearAll();
        engine.setResetOnMisses(0);
        addScripted(s.window);
        for (const auto& [period, numbers] : s.draws) feedLive(period, numbers);
        EXPECT_EQ(engine.planText(1), s.text);
    }
}

TEST_F(PlanEngineTest, OpenRowKeepsTheLatestVerifiedDraw) {
    addScripted(3);
    // Neither draw ends the three-period row, yet the open row still records the newest draw it
    // was checked against.
    feedLive("051", "01234");
    feedLive("052", "05678");
    const PlanLine& line = entry().lines.back();
    EXPECT_EQ(line.status, LineStatus::kOpen);
    EXPECT_EQ(line.verifiedPeriod, "052");
    EXPECT_EQ(line.verifiedNumbers, "05678");
}

struct ResetCase {
    const char* label;
    std::int32_t resetOnMisses;
    std::vector<const char*> outcomes;
    std::int32_t rowsAfter;
};

TEST_F(PlanEngineTest, ResetOnMissesDropsRowsAfterTwoOfThreeMisses) {
    const ResetCase cases[] = {
        {"2,1,1 drops", 1, {kHit, kMiss, kMiss}, 1},
        {"1,2,1 drops", 1, {kMiss, kHit, kMiss}, 1},
        {"2,2,1 keeps", 1, {kHit, kHit, kMiss}, 4},
        {"2,1,1 kept when off", 0, {kHit, kMiss, kMiss}, 4},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.label);
        engine.clearAll();
        engine.setResetOnMisses(c.resetOnMisses);
        addScripted(1);
        std::int32_t period = 51;
        for (const char* numbers : c.outcomes) {
            // The leading 0 makes the periods 051, 052 and 053.
            std::string periodText = "0";
            periodText += std::to_string(period++);
            feedLive(periodText, numbers);
        }
        EXPECT_EQ(entry().lineCount(), c.rowsAfter);
        EXPECT_EQ(entry().lines.back().status, LineStatus::kOpen);
    }
}

TEST_F(PlanEngineTest, MaxLinesDropsTheOldestRow) {
    engine.setMaxLines(3);
    addScripted(1);
    // Five hits give six rows: 051 to 055 settled and 056 open. A limit of 3 keeps the newest
    // three.
    for (const char* period : {"051", "052", "053", "054", "055"}) feedLive(period, kHit);
    ASSERT_EQ(entry().lineCount(), 3);
    EXPECT_EQ(entry().lines[0].startPeriod, "054");
    EXPECT_EQ(entry().lines[2].startPeriod, "056");
}

TEST_F(PlanEngineTest, FeedDrawRejectsBadNumbersAndZeroSeeds) {
    addScripted(1);
    EXPECT_FALSE(engine.feedDraw("051", "1234", 5, ""));
    // The fourth argument must also be either empty or five digits.
    EXPECT_FALSE(engine.feedDraw("051", "12345", 5, "1234"));
    EXPECT_FALSE(engine.feedDraw("051", "123456", 5, ""));
    // A zero seed makes no prediction and adds no row, yet the call still counts as accepted.
    EXPECT_TRUE(engine.feedDraw("051", "12345", 0, "")) << "accepted, but changes nothing";
    EXPECT_EQ(entry().lineCount(), 0);
    EXPECT_TRUE(script->seeds.empty());
    EXPECT_TRUE(engine.feedDraw("051", "12345", 5, ""));
    // Seed 5 gives the row for 051, which this draw settles, and the open row for 052.
    EXPECT_EQ(entry().lineCount(), 2);
}

TEST_F(PlanEngineTest, LiveSeedAddsPrefixPeriodAndNameSeeds) {
    engine.addPlan(ScriptedPlan(script, "abc"));
    engine.setLinePrefix("abc");
    ASSERT_TRUE(engine.feedDraw("20240101052", kMiss, 2000000000, ""));
    // 1878962024 + 52 + 2000000000 + 0x900150 = 3888399596, which is past the int32 range, so the
    // expected seed wraps to -406567700.
    const std::int64_t s = std::int64_t{1878962024} + 52 + 2000000000;
    EXPECT_EQ(script->seeds,
              (std::vector<std::int32_t>{wrapToInt32(s + 0x900150), wrapToInt32(s + 0x900150)}))
        << "the first row and the next one, both live";
}

TEST_F(PlanEngineTest, EntriesByNameAndIndex) {
    addScripted(1, kEveryRow, "甲");
    addScripted(1, kEveryRow, "乙");
    addScripted(1, kEveryRow, "甲");
    // findPlan gives the 1-based index of the first entry with that name, or 0 when none matches.
    // planName outside 1..count gives an empty name.
    EXPECT_EQ(engine.findPlan("甲"), 1);
    EXPECT_EQ(engine.findPlan("丙"), 0);
    EXPECT_EQ(engine.planName(2), "乙");
    EXPECT_EQ(engine.planName(0), "");
    EXPECT_EQ(engine.planName(4), "");

    // kFirstNamed changes only the first match and ignores unknown names. kEvery ignores the name
    // and changes all entries.
    engine.setWindowLength(5, "甲", PlanEngine::Entries::kFirstNamed);
    EXPECT_EQ(entry(1).windowLength, 5);
    EXPECT_EQ(entry(3).windowLength, 1) << "only the first of that name";
    engine.setWindowLength(7, "丙", PlanEngine::Entries::kFirstNamed);
    engine.setDisplayMode(DisplayMode::kNewestPredictionAtEnd, "乙",
                          PlanEngine::Entries::kFirstNamed);
    EXPECT_EQ(entry(2).displayMode, DisplayMode::kNewestPredictionAtEnd);
    engine.setWindowLength(2, "ignored", PlanEngine::Entries::kEvery);
    for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(entry(i).windowLength, 2);

    // Removing an unknown name changes nothing. Removing 甲 takes out only the first of the two
    // entries, so the later one moves to index 2.
    engine.removePlan("丙");
    EXPECT_EQ(engine.planCount(), 3);
    engine.removePlan("甲");
    EXPECT_EQ(engine.planCount(), 2);
    EXPECT_EQ(engine.planName(1), "乙");
    EXPECT_EQ(engine.planName(2), "甲");
}

TEST_F(PlanEngineTest, CopiesAreDeepAndBadIndexesChangeNothing) {
    addScripted(1, kEveryRow, "甲");
    feedLive("051", kHit);
    PlanEntry copy;
    // The copy gets its own cloned plan and its own rows, so clearing its rows leaves the engine's
    // entry with 2.
    engine.copyEntryByName("甲", copy);
    ASSERT_EQ(copy.lineCount(), 2);
    ASSERT_NE(copy.plan, nullptr);
    EXPECT_NE(copy.plan.get(), entry().plan.get());
    copy.lines.clear();
    EXPECT_EQ(entry().lineCount(), 2);

    PlanEntry untouched;
    untouched.name = "留";
    // Index 0, a negative index, an index one past the count and an unknown name all leave the
    // destination untouched.
    for (std::int32_t index : {0, -1, 2}) engine.copyEntry(index, untouched);
    engine.copyEntryByName("无", untouched);
    EXPECT_EQ(untouched.name, "留");

    EXPECT_EQ(engine.latestPrediction(1), "7");
    EXPECT_EQ(engine.latestPredictionByName("甲"), "7");
    EXPECT_EQ(engine.latestPrediction(0), "");
    EXPECT_EQ(engine.latestPrediction(2), "");
    EXPECT_EQ(engine.planText(0), "");
    // clearAllLines drops rows but keeps plans, so the latest prediction of an entry with no rows
    // is empty.
    engine.clearAllLines();
    EXPECT_EQ(engine.latestPrediction(1), "") << "no rows";
    EXPECT_EQ(engine.planCount(), 1);
}

TEST_F(PlanEngineTest, RecentStatusCount) {
    PlanEntry e;
    using enum LineStatus;
    using enum PlanEngine::StatusRun;
    for (LineStatus status : {kHit, kMissed, kHit, kMissed, kMissed}) {
        // The rows, oldest first, are hit, miss, hit, miss, miss.
        e.lines.push_back({"", "", status, "", "", ""});
    }
    // The arguments after the status give how many of the newest rows to look at and how many of
    // them must have that status. kUnbroken stops at the first row with another status, while
    // kAnywhere counts through all of them.
    EXPECT_TRUE(engine.recentStatusCount(e, kMissed, 2, 2, kUnbroken));
    EXPECT_TRUE(engine.recentStatusCount(e, kMissed, 3, 2, kAnywhere));
    EXPECT_FALSE(engine.recentStatusCount(e, kHit, 5, 5, kUnbroken));
    EXPECT_FALSE(engine.recentStatusCount(e, kHit, 2, 1, kUnbroken)) << "a miss ends the walk";
    // The newest three rows are miss, miss, hit, so the one required hit is found.
    EXPECT_TRUE(engine.recentStatusCount(e, kHit, 3, 1, kAnywhere));
    EXPECT_FALSE(engine.recentStatusCount(e, kMissed, 9, 6, kAnywhere)) << "fewer rows than needed";
}

struct ReplayCase {
    const char* label;
    std::vector<LineStatus> statuses;  // rows before the new one, oldest first
    std::int32_t target;
    // Numbers of the verification calls that report a hit.
    std::set<int> hittingTries;
    int keptTry;  // also the number of tries
};

// With the generator seeded 1 the engine's draw r is 41.
TEST_F(PlanEngineTest, ReplayChoosesAmongTenSeeds) {
    using enum LineStatus;
    // Try k is seeded 500 + k * (1000 + 1). If r is at most the target, the engine wants a hit,
    // otherwise a miss, and it keeps the first try with that outcome, or the tenth if none has it.
    // Two newest misses force a wanted hit, and five newest hits force target 0, a wanted miss.
    // For example, with target 100 and only try 1 hitting, five prior hits make try 2 the kept
    // one.
    const ReplayCase cases[] = {
        {"wanted hit found on the third try", {}, 100, {3}, 3},
        {"wanted miss: the first miss stays", {}, -1, {1, 2}, 3},
        {"nothing wanted found: the tenth stays", {}, 100, {}, 10},
        {"r 41 within target 41 wants a hit", {}, 41, {1}, 1},
        {"r 41 above target 40 wants a miss", {}, 40, {1}, 2},
        {"two newest missed force a hit", {kHit, kMissed, kMissed}, -1, {2}, 2},
        {"misses not both newest keep the target", {kMissed, kHit, kMissed}, -1, {1}, 2},
        {"five newest hits aim at 0", {kHit, kHit, kHit, kHit, kHit}, 100, {1}, 2},
        {"four hits keep the target", {kMissed, kHit, kHit, kHit, kHit}, 100, {1}, 1},
    };
    const DrawDigits next{"1", "2", "3", "4", "5"};
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto replayScript = std::make_shared<PlanScript>();
        replayScript->hittingCalls = c.hittingTries;
        PlanEntry e;
        e.plan = std::make_unique<ScriptedPlan>(replayScript, "abc");
        engine.initEntry(e);
        for (LineStatus status : c.statuses) e.lines.push_back({"", "", status, "", "", ""});
        engine.setTargetHitPercent(c.target);
        // Reseeded for each case so that every replay draws the same r.
        seedRandom(1);

        // Non-empty next digits make this call a replay, so each candidate is judged against them.
        engine.predictNext(e, "051", 500, next);

        ASSERT_EQ(replayScript->seeds.size(), static_cast<std::size_t>(c.keptTry));
        for (int k = 1; k <= c.keptTry; ++k) {
            EXPECT_EQ(replayScript->seeds[k - 1], 500 + k * 1000 + k) << "try " << k;
        }
        EXPECT_EQ(replayScript->generatorStates[0], 1u * 214013u + 2531011u)
            << "exactly one draw of the generator before the first prediction";
        EXPECT_EQ(replayScript->verifiedDigits.size(), replayScript->seeds.size());
        EXPECT_EQ(replayScript->verifiedDigits[0], "12345") << "judged on the next draw";
        // The scripted plan predicts try<k>, so the row's prediction shows which try was kept.
        EXPECT_EQ(e.lines.back().prediction, "try" + std::to_string(c.keptTry));
        EXPECT_EQ(e.lines.back().startPeriod, "052");
    }
}

TEST_F(PlanEngineTest, WithoutCandidateChoiceReplayKeepsTheFirstAndNeverReadsTheNextDraw) {
    EXPECT_EQ(engine.candidateChoice(), PlanEngine::CandidateChoice::kForWantedOutcome);
    // kFirstCandidate skips the choice: one try is made and never verified, whatever the target.
    engine.setCandidateChoice(PlanEngine::CandidateChoice::kFirstCandidate);
    for (const std::int32_t target : {100, -1}) {
        SCOPED_TRACE(target);
        auto replayScript = std::make_shared<PlanScript>();
        replayScript->hittingCalls = {3};
        PlanEntry e;
        e.plan = std::make_unique<ScriptedPlan>(replayScript, "abc");
        engine.initEntry(e);
        engine.setTargetHitPercent(target);

        engine.predictNext(e, "051", 500, DrawDigits{"1", "2", "3", "4", "5"});

        EXPECT_EQ(replayScript->seeds, std::vector<std::int32_t>{500 + 1000 + 1})
            << "the first candidate, seeded as the first try";
        EXPECT_TRUE(replayScript->verifiedDigits.empty());
        EXPECT_EQ(e.lines.back().prediction, "try1");
    }
}

TEST_F(PlanEngineTest, ReplaySeedsWrapAndLivePredictionsDrawNothing) {
    PlanEntry e;
    e.plan = std::make_unique<ScriptedPlan>(script, "abc");
    engine.initEntry(e);
    engine.setTargetHitPercent(100);
    script->hittingCalls = {1};
    // 2147483000 + 1 * 1001 = 2147484001, which overflows int32 and wraps to -2147483295.
    engine.predictNext(e, "051", 2147483000, DrawDigits{"1", "2", "3", "4", "5"});
    EXPECT_EQ(script->seeds.back(), -2147483295);

    seedRandom(9);
    // Empty next digits make the prediction live: the seed is the given seed plus the name seed,
    // with no generator draw, so the state stays at 9.
    engine.predictNext(e, "052", 10, DrawDigits{});
    EXPECT_EQ(script->seeds.back(), 10 + 0x900150) << "live: seed plus nameSeed, once";
    EXPECT_EQ(script->generatorStates.back(), 9u);
    EXPECT_EQ(e.lineCount(), 2);
}

TEST_F(PlanEngineTest, FirstReplayedRowIsChosenAgainstTheNextDraw) {
    // The first two verification calls report hits.
    script->hittingCalls = {1, 2};
    engine.addPlan(ScriptedPlan(script, "abc"));
    engine.setTargetHitPercent(100);
    // Given 12345 as the next draw, the engine chooses the first row by replaying against it. The
    // drawn 99999 then settles that row, and the next row is chosen against 12345 again.
    ASSERT_TRUE(engine.feedDraw("20240101051", "99999", 7, "12345"));
    EXPECT_EQ(script->verifiedDigits, (std::vector<std::string>{"12345", "99999", "12345"}))
        << "choose the first row, verify it by the drawn digits, choose the next";
    EXPECT_EQ(entry().lines[0].startPeriod, "051");
    EXPECT_EQ(entry().lines[0].status, LineStatus::kHit);
}

}  // namespace
}  // namespace sscplan
