// A drawer cut off from its PostgreSQL database by the network: the database is a
// throwaway cluster on loopback, and the drawer reaches it through a relay the test cuts
// and restores; the other instance connects directly. Judged by order and outcome; the
// durations are printed for the record.

#include <signal.h>

#include <gtest/gtest.h>

#include <iostream>

#include "appserver/schedule.h"
#include "tests/appserver/drawer_record.h"
#include "tests/appserver/e2e_support.h"
#include "tests/appserver/pg_cluster.h"
#include "tests/appserver/tcp_relay.h"
#include "tests/support/free_port.h"

namespace sscplan::appserver {
namespace {

using testing::eventually;
using testing::latestPeriodOf;
using testing::ServerProcess;
using Clock = std::chrono::steady_clock;

// Only a guard against a hang: the take-over is expected within some 10 s.
constexpr auto kHangGuard = std::chrono::seconds(90);

std::int64_t msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

TEST(PgPartition, ACutOffDrawerYieldsTheRoleStoresNothingAfterAndReturnsWithTheLink) {
    std::string failure;
    auto cluster = testing::PgCluster::start(failure);
    ASSERT_TRUE(cluster) << failure;
    const std::string name = cluster->freshDatabaseName();
    ASSERT_FALSE(name.empty());
    auto relay = testing::TcpRelay::start(cluster->tcpPort(), failure);
    ASSERT_TRUE(relay) << failure;

    // The instance behind the relay starts first, so that it is the drawer before the cut.
    const std::vector<std::string> every = {"--listen", "127.0.0.1:0", "--simulate-every", "1"};
    auto cutOff = testing::startServer(
        testing::with(every, {"--db", testing::PgCluster::tcpAddress(name, relay->port())}), 1);
    ASSERT_TRUE(cutOff);
    ASSERT_TRUE(eventually([&] {
        return cutOff->errText().find("took the drawer role") != std::string::npos;
    })) << cutOff->errText();
    const int adminPort = ::sscplan::testing::freeLoopbackPort();
    auto direct = testing::startServer(
        testing::with(every, {"--db", testing::PgCluster::tcpAddress(name, cluster->tcpPort()),
                              "--admin-listen", "127.0.0.1:" + std::to_string(adminPort)}),
        1);
    ASSERT_TRUE(direct);

    testing::DrawsByPeriod served;
    std::vector<std::string> conflicts;
    std::int64_t mostOverdueSeen = 0;
    // Polls `done` while recording what both serve and how overdue the direct instance
    // says the next draw is.
    const auto watch = [&](auto done) {
        return eventually(
            [&] {
                for (ServerProcess* server : {cutOff.get(), direct.get()}) {
                    testing::recordServed(server->port(0), served, conflicts);
                }
                auto health = testing::RawClient(adminPort).get("/health");
                if (health) {
                    const auto doc = nlohmann::json::parse(health->body, nullptr, false);
                    if (doc.is_object()) {
                        mostOverdueSeen = std::max<std::int64_t>(
                            mostOverdueSeen, doc.value("draw_overdue_seconds", 0));
                    }
                }
                return done();
            },
            kHangGuard);
    };
    const auto drewBy = [](ServerProcess& server) {
        return testing::drewLines(server.errText()).size();
    };
    const std::string before = latestPeriodOf(*direct);
    ASSERT_TRUE(watch([&] { return latestPeriodOf(*direct) > before && drewBy(*cutOff) >= 2; }))
        << cutOff->errText();
    ASSERT_EQ(direct->errText().find("took the drawer role"), std::string::npos);

    const auto cut = Clock::now();
    relay->cut();
    mostOverdueSeen = 0;
    ASSERT_TRUE(watch([&] {
        return direct->errText().find("took the drawer role") != std::string::npos;
    })) << direct->errText();
    const auto tookOver = Clock::now();
    EXPECT_GT(mostOverdueSeen, 0) << "the direct instance saw no overdue draw before it drew";
    ASSERT_TRUE(watch([&] { return drewBy(*direct) >= 1; })) << direct->errText();
    const auto firstStored = Clock::now();
    ASSERT_TRUE(watch([&] {
        return cutOff->errText().find("lost the drawer role") != std::string::npos &&
               drewBy(*direct) >= 3;
    })) << cutOff->errText();

    relay->restore();
    const auto linkBack = Clock::now();
    const std::string atRestore = latestPeriodOf(*direct);
    ASSERT_TRUE(watch([&] {
        const std::string now = latestPeriodOf(*cutOff);
        return now > atRestore && now == latestPeriodOf(*direct);
    })) << cutOff->errText();
    const auto currentAgain = Clock::now();
    // Sessions of the instance that came back are sessions of today, not left-overs.
    ASSERT_TRUE(watch([&] { return drewBy(*direct) >= 6; }));

    // Stopped first, so that every line each has logged is in its log.
    ASSERT_EQ(cutOff->stop(SIGTERM), 0);
    ASSERT_EQ(direct->stop(SIGTERM), 0);
    const std::string cutOffLog = cutOff->errText();
    const std::string directLog = direct->errText();

    // The cut-off instance stored nothing after it lost the role, and never took it back.
    const auto lost = cutOffLog.find("lost the drawer role");
    const auto lastDrew = cutOffLog.rfind("ssc-server: drew ");
    EXPECT_LT(lastDrew, lost) << cutOffLog;
    EXPECT_EQ(cutOffLog.find("took the drawer role", lost), std::string::npos) << cutOffLog;

    // Every period once, none missing; each logged and each served draw is the stored one.
    const auto exported = testing::runServer({"export", "--db", cluster->address(name)});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const testing::DrawsByPeriod stored = testing::exportedDraws(exported.out);
    std::vector<Slot> slots;
    for (const auto& row : stored) {
        slots.push_back(
            Slot{*parseDateText(row.first.substr(0, 8)), *parsePeriodText(row.first.substr(9))});
    }
    for (std::size_t i = 1; i < slots.size(); ++i) {
        EXPECT_EQ(previousSlot(slots[i]), slots[i - 1]) << "row " << i;
    }
    testing::DrawsByPeriod logged;
    for (const std::string* log : {&cutOffLog, &directLog}) {
        for (const auto& [period, numbers] : testing::drewLines(*log)) {
            EXPECT_TRUE(logged.emplace(period, numbers).second) << period << " drawn twice";
            const auto row = stored.find(period);
            ASSERT_NE(row, stored.end()) << period << " logged, not stored";
            EXPECT_EQ(row->second, numbers) << period;
        }
    }
    EXPECT_TRUE(conflicts.empty());
    for (const auto& [period, numbers] : served) {
        const auto row = stored.find(period);
        ASSERT_NE(row, stored.end()) << period << " served, not stored";
        EXPECT_EQ(row->second, numbers) << period;
    }

    const std::string timeline = "cut -> take-over " + std::to_string(msSince(cut, tookOver)) +
                                 " ms, -> first draw stored by the new drawer " +
                                 std::to_string(msSince(cut, firstStored)) + " ms, -> link back " +
                                 std::to_string(msSince(cut, linkBack)) +
                                 " ms; link back -> cut-off instance current again " +
                                 std::to_string(msSince(linkBack, currentAgain)) + " ms";
    std::cout << "partition: " << timeline << "\n";
    RecordProperty("cut_to_take_over_ms", std::to_string(msSince(cut, tookOver)));
    RecordProperty("cut_to_first_draw_ms", std::to_string(msSince(cut, firstStored)));
    RecordProperty("cut_to_link_back_ms", std::to_string(msSince(cut, linkBack)));
    RecordProperty("link_back_to_current_ms", std::to_string(msSince(linkBack, currentAgain)));
}

}  // namespace
}  // namespace sscplan::appserver
