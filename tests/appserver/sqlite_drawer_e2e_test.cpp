// Several ssc-server processes on one SQLite file: one draws, the others serve its draws
// and take over when it ends, and the operator's commands work beside them.

#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/appserver/drawer_record.h"
#include "tests/appserver/e2e_support.h"

namespace sscplan::appserver {
namespace {

using testing::eventually;
using testing::latestPeriodOf;
using testing::ServerProcess;
using testing::startServer;
using testing::TempDir;

// Runs two end-to-end tests against real ssc-server processes that share one SQLite file. In the
// first, two servers draw every second. The test follows the first one's log, stops it with
// SIGTERM, and then checks that the second draws in its place. The export command then confirms
// that every logged and every served draw is stored once and matches. In the second, the add and
// import commands run beside a server that does not simulate, and export runs beside a server that
// is drawing.
const std::vector<std::string> kOneListener = {"--listen", "127.0.0.1:0"};

// Builds the argument list as listener options, then `--db`, then the test's own options, and asks
// for exactly one listener; each caller checks the result for null.
std::unique_ptr<ServerProcess> serve(const std::string& db, const std::vector<std::string>& args) {
    return startServer(testing::with(kOneListener, testing::with({"--db", db}, args)), 1);
}

TEST(SqliteDrawer, OfTwoServersOnOneFileOneDrawsAndTheOtherTakesOverWhenItEnds) {
    TempDir dir;
    const std::string db = (dir.path() / "draws.db").string();
    const std::vector<std::string> every = {"--simulate-every", "1"};
    auto first = serve(db, every);
    ASSERT_TRUE(first);
    auto second = serve(db, every);
    ASSERT_TRUE(second);
    EXPECT_TRUE(eventually([&] {
        return second->errText().find("another ssc-server draws on " + db) != std::string::npos;
    })) << second->errText();

    testing::DrawsByPeriod served;
    std::vector<std::string> conflicts;
    // `watch` wraps a predicate so that each poll first records what every still-running server
    // serves. After `first.reset()`, `first.get()` is null and only the second is polled.
    const auto watch = [&](auto done) {
        return eventually([&] {
            for (ServerProcess* server : {first.get(), second.get()}) {
                if (server) testing::recordServed(server->port(0), served, conflicts);
            }
            return done();
        });
    };
    ASSERT_TRUE(watch([&] { return testing::drewLines(first->errText()).size() >= 3; }))
        << first->errText();
    // `seen` is the latest period the second server serves now. Requiring a later one, while its
    // log shows no draws, proves it serves periods stored by the first.
    const std::string seen = latestPeriodOf(*second);
    ASSERT_TRUE(watch([&] { return latestPeriodOf(*second) > seen; }))
        << "the second server serves the first one's draws";
    EXPECT_TRUE(testing::drewLines(second->errText()).empty()) << second->errText();

    // Stopped, not killed, so that every line it logged is in its log.
    ASSERT_EQ(first->stop(SIGTERM), 0);
    // Read before the reset, since the process object and its log go with it.
    const std::string firstLog = first->errText();
    first.reset();
    // With the first gone, the second must draw at least two periods itself.
    ASSERT_TRUE(watch([&] { return testing::drewLines(second->errText()).size() >= 2; }))
        << second->errText();
    EXPECT_NE(second->errText().find("took the drawer role"), std::string::npos);
    ASSERT_EQ(second->stop(SIGTERM), 0);

    // Each process's "drew" lines are rows it stored: together they are the store's draws
    // after the demonstration day stored at start, each period once.
    const auto exported = testing::runServer({"export", "--db", db});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const testing::DrawsByPeriod stored = testing::exportedDraws(exported.out);
    std::size_t drawn = 0;
    testing::DrawsByPeriod logged;
    // Both logs are walked into one map, so a period drawn by both processes fails the emplace.
    for (const std::string& log : {firstLog, second->errText()}) {
        for (const auto& [period, numbers] : testing::drewLines(log)) {
            ++drawn;
            EXPECT_TRUE(logged.emplace(period, numbers).second) << period << " drawn twice";
            const auto row = stored.find(period);
            ASSERT_NE(row, stored.end()) << period << " logged, not stored";
            EXPECT_EQ(row->second, numbers) << period;
        }
    }
    // Exactly 120 rows beyond the drawn ones, so no stored draw lacks a "drew" line.
    EXPECT_EQ(stored.size(), 120u + drawn) << exported.out;
    EXPECT_TRUE(conflicts.empty());
    // Every draw seen through either server while watching must equal its stored row.
    for (const auto& [period, numbers] : served) {
        const auto row = stored.find(period);
        ASSERT_NE(row, stored.end()) << period << " served, not stored";
        EXPECT_EQ(row->second, numbers) << period;
    }
}

TEST(SqliteDrawer, OperatorCommandsWorkBesideRunningServers) {
    TempDir dir;
    const std::string recorded = (dir.path() / "recorded.db").string();
    // Without simulation the store changes only through the operator's commands.
    auto server = serve(recorded, {"--no-simulate"});
    ASSERT_TRUE(server);
    const auto added = testing::runServer({"add", "20261211", "023", "90817", "--db", recorded});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    {
        // Two rows for periods 024 and 025 of the same day; the block closes the stream so the
        // file is complete before import reads it.
        std::ofstream file((dir.path() / "more.csv").string());
        file << "20261211,024,2026-12-11 10:10:00,12345,7\n"
             << "20261211,025,2026-12-11 10:20:00,54321,8\n";
    }
    const auto imported =
        testing::runServer({"import", (dir.path() / "more.csv").string(), "--db", recorded});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The running server must come to serve the last imported period, which another process wrote.
    EXPECT_TRUE(eventually([&] { return latestPeriodOf(*server) == "20261211-025"; }))
        << latestPeriodOf(*server);

    // Beside a server that draws, and so holds the drawer's lock, the file is read.
    const std::string simulated = (dir.path() / "simulated.db").string();
    auto drawer = serve(simulated, {"--simulate-every", "1"});
    ASSERT_TRUE(drawer);
    // Waits for a first draw, so the drawer holds the file before export runs.
    ASSERT_TRUE(eventually([&] { return !testing::drewLines(drawer->errText()).empty(); }));
    const auto exported = testing::runServer({"export", "--db", simulated});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_GT(testing::exportedDraws(exported.out).size(), 120u);
}

}  // namespace
}  // namespace sscplan::appserver
