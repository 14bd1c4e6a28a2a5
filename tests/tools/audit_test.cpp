/*
 * Tests the audit command and runAudit on draw histories from a seeded generator, so each run sees
 * the same draws. The command tests check the tab-separated table and its errors through
 * runSscplan. The replay tests call runAudit directly to check that unchosen predictions ignore
 * the draw to come and shown ones do not, and how the chance percentage follows from bets and
 * periods.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/text.h"
#include "draws/draws_file.h"
#include "platform/clock.h"
#include "tests/fakes/fake_app_server.h"
#include "tests/tools/cli_run.h"
#include "tools/commands/audit_run.h"

namespace sscplan::cli {
namespace {

// `count` simulated draws of 120 periods a day from a seeded generator, newest first.
// `firstPeriod` is the period of the oldest draw.
DrawHistory simulatedDraws(std::size_t count, std::uint32_t seed, int firstPeriod = 1) {
    // The generator is seeded, so a given seed always gives the same draws.
    std::mt19937 generator(seed);
    DrawHistory draws;
    int day = 1;
    int period = firstPeriod;
    for (std::size_t i = 0; i < count; ++i) {
        DrawRecord draw;
        char text[32];
        // Dates keep one month and count the day; at 120 periods a day, 3000 draws reach day 25,
        // so the two-digit day is enough here.
        std::snprintf(text, sizeof text, "202611%02d", day);
        draw.date = text;
        std::snprintf(text, sizeof text, "%03d", period);
        draw.periodNo = text;
        draw.drawTime = draw.date + " 00:00:00";
        // Five digits, from 00000 to 99999.
        std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(generator() % 100000));
        draw.numbers = text;
        // The seed value runs from 1 to 2147483647 and is never zero.
        draw.seedValue = static_cast<std::int32_t>(generator() % 2147483647u) + 1;
        // Inserting at the front keeps the newest draw first.
        draws.insert(draws.begin(), draw);
        // After period 120 the next draw is period 1 of the next day.
        if (++period > 120) {
            period = 1;
            ++day;
        }
    }
    return draws;
}

std::string drawsText(const DrawHistory& draws) {
    std::string text;
    for (const DrawRecord& draw : draws) text += drawsFileLine(draw) + "\n";
    return text;
}

std::vector<std::string> predictions(const std::vector<PlanLine>& lines) {
    std::vector<std::string> out;
    for (const PlanLine& line : lines) out.push_back(line.prediction);
    return out;
}

// The same fixed clock is used for every runAudit call.
const FixedClock kClock(123456);

BoardSettings settings(std::int32_t periods, std::int32_t bets,
                       const std::string& spec = "后二单式25-70注") {
    return BoardSettings{spec, periods, bets};
}

TEST(AuditCommand, PrintsShownUnchosenAndChanceForEveryPlan) {
    // 400 draws from seed 7.
    const TempFile file("audit_draws.txt", drawsText(simulatedDraws(400, 7)));
    const CliRun run =
        runSscplan({"audit", "--draws", file.path(), "--spec", "后二单式25-70注 五星独胆",
                    "--periods", "2", "--uptime-ms", "5000"});
    ASSERT_EQ(run.status, kOk) << run.err;
    const std::vector<std::string> lines = splitText(run.out, "\n");
    // The bet count re-registers the single-bet plan beside the items of the text, as the
    // desktop does with a text of several items.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"后二单式25-70注", "shown"},  {"后二单式25-70注", "unchosen"},
        {"后二单式25-70注", "chance"}, {"五星独胆", "shown"},
        {"五星独胆", "unchosen"},      {"五星独胆", "chance"},
        {"后二单式47注", "shown"},     {"后二单式47注", "unchosen"},
        {"后二单式47注", "chance"}};
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;  // and the header
    EXPECT_EQ(lines[0], "plan\trecord\trows\thits\tmisses\trate");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::vector<std::string> fields = splitText(lines[i + 1], "\t");
        ASSERT_EQ(fields.size(), 6u) << lines[i + 1];
        EXPECT_EQ(fields[0], expected[i].first);
        EXPECT_EQ(fields[1], expected[i].second);
        const double rate = std::stod(fields[5]);
        EXPECT_GT(rate, 0.0);
        EXPECT_LT(rate, 100.0);
        // The rate must have exactly two digits after the point: in "47.25" the point is at 2 and
        // the size is 5, and 5 - 2 = 3.
        EXPECT_EQ(fields[5].size() - fields[5].find('.'), 3u) << "two decimals: " << fields[5];
        if (expected[i].second == "chance") {
            // A chance row has no rows, hits or misses, only a dash in each of those three fields.
            EXPECT_EQ(fields[2] + fields[3] + fields[4], "---");
            continue;
        }
        const int rows = std::stoi(fields[2]);
        const int hits = std::stoi(fields[3]);
        // Every settled row is a hit or a miss. The rate is hits over rows with two decimals, so
        // 50 hits in 100 rows gives "50.00".
        EXPECT_EQ(rows, hits + std::stoi(fields[4]));
        // With 400 draws, each shown and unchosen record has more than 100 settled rows.
        EXPECT_GT(rows, 100);
        char rateText[16];
        std::snprintf(rateText, sizeof rateText, "%.2f", 100.0 * hits / rows);
        EXPECT_EQ(fields[5], rateText);
    }
    EXPECT_EQ(run.out.back(), '\n');
}

TEST(AuditCommand, RefusesDrawsTooFewForOneSettledRow) {
    // One draw: the first row opens at that period for three periods, and a single bet
    // of three digits misses it.
    const TempFile file("audit_one.txt", drawsText(simulatedDraws(1, 3)));
    const CliRun run =
        runSscplan({"audit", "--draws", file.path(), "--spec", "后三单式1注", "--uptime-ms", "1"});
    // Too few draws is a usage error; only the message goes out, on the error stream.
    EXPECT_EQ(run.status, kBadUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "sscplan audit: " + file.path() +
                           ": too few draws (1) for a settled row of 后三单式1注\n");
}

TEST(AuditCommand, TakesUpToAThousandDrawsFromTheServer) {
    sscplan::testing::FakeAppServer server;
    const CliRun fromServer =
        runSscplan({"audit", "--server", server.initUrl(), "--uptime-ms", "1234"});
    ASSERT_EQ(fromServer.status, kOk) << fromServer.err;
    ASSERT_FALSE(server.calls().empty());
    // The second parameter of the last call asks for 1000 draws.
    EXPECT_EQ(server.calls().back().params.at(1), "1000");

    const CliRun fetched = runSscplan({"fetch", server.initUrl(), "--count", "1000"});
    ASSERT_EQ(fetched.status, kOk) << fetched.err;
    const TempFile file("audit_from_server.txt", fetched.out);
    const CliRun fromFile = runSscplan({"audit", "--draws", file.path(), "--uptime-ms", "1234"});
    // The same draws fetched into a file give the same table, so only the source of the draws
    // differs.
    EXPECT_EQ(fromServer.out, fromFile.out);
}

TEST(AuditReplay, UnchosenNeverLooksAtTheDrawToComeAndShownDoes) {
    const DrawHistory before = simulatedDraws(300, 11);
    DrawHistory after = before;
    // The 60 newest draws come out differently.
    const std::size_t changed = 60;
    const DrawHistory other = simulatedDraws(300, 12);
    // Only the numbers of the 60 newest draws, at the front, change; dates and periods stay.
    for (std::size_t i = 0; i < changed; ++i) after[i].numbers = other[i].numbers;

    // One period and 47 bets, with the default spec text.
    const AuditOutcome a = runAudit(before, settings(1, 47), kClock);
    const AuditOutcome b = runAudit(after, settings(1, 47), kClock);
    ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
    const PlanAudit& planA = a.plans.at(0);
    const PlanAudit& planB = b.plans.at(0);
    // One period per row: row j is predicted before draw j (oldest first) is fed.
    EXPECT_EQ(predictions(planA.unchosenLines), predictions(planB.unchosenLines));

    // Draws are newest first, so in oldest-first order the first changed draw is index 240 of 300.
    // The first 240 shown rows were chosen knowing only unchanged draws.
    const std::size_t firstChanged = before.size() - changed;
    const std::vector<std::string> shownA = predictions(planA.shownLines);
    const std::vector<std::string> shownB = predictions(planB.shownLines);
    ASSERT_EQ(shownA.size(), shownB.size());
    EXPECT_TRUE(std::equal(shownA.begin(), shownA.begin() + firstChanged, shownB.begin()))
        << "rows chosen before the change knew only the same draws";
    EXPECT_FALSE(
        std::equal(shownA.begin() + firstChanged, shownA.end(), shownB.begin() + firstChanged))
        << "rows chosen knowing the changed draws";
}

TEST(AuditReplay, ChanceOfSingleBetsIsOneMinusTheMissesOverTheWindow) {
    // Periods 1 to 100 of one day: no row reaches the day's end.
    const DrawHistory draws = simulatedDraws(100, 5);
    struct Case {
        std::int32_t bets;
        std::int32_t periods;
    };
    for (const Case c : {Case{25, 1}, Case{47, 3}, Case{70, 2}, Case{33, 3}}) {
        const AuditOutcome outcome = runAudit(draws, settings(c.periods, c.bets), kClock);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        // Each period misses with chance 1 - bets/100. Example: for 47 bets over 3 periods, 100 *
        // (1 - 0.53^3) = 100 * (1 - 0.148877) = 85.1123.
        const double expected = 100.0 * (1.0 - std::pow(1.0 - c.bets / 100.0, c.periods));
        EXPECT_NEAR(outcome.plans.at(0).chancePercent, expected, 1e-9)
            << c.bets << " bets, " << c.periods << " periods";
    }
}

TEST(AuditReplay, OverThreeThousandDrawsUnchosenIsChanceAndShownIsFarAbove) {
    const DrawHistory draws = simulatedDraws(3000, 2026);
    const AuditOutcome outcome = runAudit(draws, settings(1, 47), kClock);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const PlanAudit& plan = outcome.plans.at(0);
    EXPECT_EQ(plan.name, "后二单式47注");
    // One row per draw, all 3000 settled.
    EXPECT_EQ(plan.unchosen.rows, 3000);
    EXPECT_NEAR(plan.chancePercent, 47.0, 1e-9);
    // Over 3000 rows at 47% one standard deviation is about 0.9 points, so 3 points leaves a wide
    // margin.
    EXPECT_NEAR(plan.unchosen.ratePercent(), plan.chancePercent, 3.0);
    // Shown rows see the draw they are settled on, so they hit far more often than chance.
    EXPECT_GT(plan.shown.ratePercent(), plan.chancePercent + 10.0);
}

}  // namespace
}  // namespace sscplan::cli
