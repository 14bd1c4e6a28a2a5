/*
 * Checks the hit-share arithmetic of plans in three ways: hitShare against a brute-force count
 * over every five-digit draw for several plan kinds, digitsRead against the positions each kind
 * judges, and chanceWithin against its closed form. Each test builds its own engine over a fixed
 * clock and loads its plans from one space-separated spec string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "plans/hit_chance.h"
#include "plans/plan_engine.h"
#include "plans/plan_prototypes.h"
#include "plans/plan_spec.h"
#include "platform/clock.h"

namespace sscplan {
namespace {

// One plan and one of its predictions, with its hits counted the slow way.
struct Case {
    const PlanEntry* entry;
    std::string prediction;
    // Number of the 100000 draws for which 验证预测 accepts the prediction.
    int hits = 0;
};

TEST(HitShare, MatchesACountOverAllDrawsForEveryKind) {
    FixedClock clock;
    PlanPrototypes prototypes;
    PlanEngine engine(clock, prototypes);
    // One plan of every kind but the two-digit single bets (their share is n / 100, tested
    // with the audit), and a position that names no digit.
    loadPlanSpecs(engine,
                  "五星独胆 前中后组三复式 五星和值单双 五星和值大小 后一单双 前二大小 后零单双 "
                  "后一四码 中三组六复式 中三组三复式 后三单式20注 后二复式5*5注 后三复式3*3*3注");
    // The spec string holds thirteen names; a lower count would mean a name failed to load and its
    // cases would silently go missing.
    ASSERT_EQ(engine.planCount(), 13);
    std::vector<Case> cases;
    for (std::int32_t i = 1; i <= engine.planCount(); ++i) {
        const PlanEntry* entry = engine.entryAt(i);
        for (const std::int32_t seed : {1, 977}) {
            // Each kind is tried with two seeds, giving 26 cases. The predictions come from a
            // clone, so the registered plan is not advanced.
            cases.push_back({entry, entry->plan->clone()->取下期预测(seed)});
        }
    }
    DrawDigits digits(5);
    // n runs from 0 to 99999 and is written as five digits, most significant first. For example, n
    // = 123 gives 0,0,1,2,3, so each possible draw is checked exactly once.
    for (int n = 0; n < 100000; ++n) {
        int rest = n;
        for (int i = 4; i >= 0; --i) {
            digits[static_cast<std::size_t>(i)] =
                std::string(1, static_cast<char>('0' + rest % 10));
            rest /= 10;
        }
        for (Case& c : cases) {
            if (c.entry->plan->验证预测(digits, c.prediction)) ++c.hits;
        }
    }
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(hitShare(*c.entry->plan, c.prediction), c.hits / 100000.0)
            << c.entry->name << " 【" << c.prediction << "】";
    }
}

TEST(HitShare, CountsOnlyTheDigitsAKindReads) {
    FixedClock clock;
    PlanPrototypes prototypes;
    PlanEngine engine(clock, prototypes);
    loadPlanSpecs(engine, "后二单式25-70注 后一四码 前三组六复式 五星独胆 后零单双");
    const std::vector<std::vector<std::int32_t>> read = {
        {4, 5}, {5}, {1, 2, 3}, {1, 2, 3, 4, 5}, {}};
    ASSERT_EQ(engine.planCount(), static_cast<std::int32_t>(read.size()));
    for (std::int32_t i = 1; i <= engine.planCount(); ++i) {
        EXPECT_EQ(engine.entryAt(i)->plan->digitsRead(), read[static_cast<std::size_t>(i - 1)])
            << engine.planName(i);
    }
}

TEST(HitShare, ChanceWithinPeriodsIsOneMinusTheMissesMultiplied) {
    EXPECT_DOUBLE_EQ(chanceWithin(0.47, 1), 0.47);
    // For three periods at 0.47: 1 - 0.53^3 = 1 - 0.148877 = 0.851123.
    EXPECT_NEAR(chanceWithin(0.47, 3), 1 - 0.53 * 0.53 * 0.53, 1e-12);
    EXPECT_DOUBLE_EQ(chanceWithin(0.0, 3), 0.0);
    EXPECT_DOUBLE_EQ(chanceWithin(1.0, 2), 1.0);
}

}  // namespace
}  // namespace sscplan
