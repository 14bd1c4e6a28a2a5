// Several ssc-server instances on one PostgreSQL database, each a real process on free
// loopback ports, the database a throwaway cluster of the test's own.

#include <libpq-fe.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "appserver/schedule.h"
#include "tests/appserver/e2e_support.h"
#include "tests/appserver/pg_cluster.h"

namespace sscplan::appserver {
namespace {

using testing::DesktopClient;
using testing::eventually;
using testing::RawClient;
using testing::ServerProcess;
using testing::startServer;
using testing::with;
using Clock = std::chrono::steady_clock;

// Written into the database's address, where no log line may show it.
constexpr const char* kPassword = "Open-Sesame-7";

// Each instance listens on one loopback address, with port 0 so the system picks the port.
const std::vector<std::string> kOneListener = {"--listen", "127.0.0.1:0"};

// Sends every request but those to the init address to another instance, as a load
// balancer in front of several instances may.
class BalancingTransport final : public HttpTransport {
  public:
    BalancingTransport(HttpTransport& inner, std::string from, std::string to)
        : inner_(inner), from_(std::move(from)), to_(std::move(to)) {}
    std::string post(const std::string& url, const std::string& body) override {
        return inner_.post(routed(url), body);
    }
    std::string get(const std::string& url) override { return inner_.get(routed(url)); }
    std::string plainGet(const std::string& url) override { return inner_.plainGet(routed(url)); }

  private:
    std::string routed(const std::string& url) const {
        if (url.find("/appinit.php") != std::string::npos || !url.starts_with(from_)) return url;
        return to_ + url.substr(from_.size());
    }
    HttpTransport& inner_;
    std::string from_;
    std::string to_;
};

// Returns the body of /newphase on the server's first port, or empty on any failure, so a server
// that does not answer reads as no period.
std::string latestPeriodOf(ServerProcess& server) {
    RawClient raw(server.port(0));
    auto res = raw.get("/newphase");
    return res && res->status == 200 ? res->body : "";
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character past each match, so overlapping matches count; "aa" in
    // "aaa" counts 2.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PgInstances : public ::testing::Test {
  protected:
    // Each test gets its own cluster and a database whose URI contains kPassword, so the tests can
    // check that no log shows it.
    void SetUp() override {
        std::string failure;
        cluster_ = testing::PgCluster::start(failure);
        ASSERT_TRUE(cluster_) << failure;
        db_ = cluster_->freshDatabase(kPassword);
        ASSERT_FALSE(db_.empty());
    }
    std::unique_ptr<ServerProcess> serve(const std::vector<std::string>& args) {
        return startServer(with(kOneListener, with({"--db", db_}, args)), 1);
    }
    testing::RunResult add(const std::string& date, const std::string& period,
                           const std::string& numbers) {
        // Runs the server's add command against the same database, as a separate process.
        return testing::runServer({"add", date, period, numbers, "--db", db_});
    }

    std::unique_ptr<testing::PgCluster> cluster_;
    std::string db_;
};

// The two draws are stored before either instance starts, so both serve them from the database.
TEST_F(PgInstances, ASessionFromOneInstanceIsGoodOnTheOther) {
    ASSERT_EQ(add("20261211", "023", "90817").exitCode, 0);
    ASSERT_EQ(add("20261211", "024", "12345").exitCode, 0);
    auto first = serve({"--no-simulate"});
    auto second = serve({"--no-simulate"});
    ASSERT_TRUE(first && second);

    DesktopClient desktop;
    BalancingTransport balancer(desktop.transport, first->urls()[0], second->urls()[0]);
    CloudClient client(balancer, desktop.clock, desktop.events);
    // The init request goes to the first instance and every later request is routed to the second,
    // so the second must accept the first one's session token.
    ASSERT_TRUE(client.init(first->urls()[0] + "/appinit.php", 1017)) << client.lastError();
    ASSERT_FALSE(client.sessionToken().empty());

    DrawTable table;
    ASSERT_TRUE(client.selectDraw(50, table)) << client.lastError();
    // Rows come newest first: row 0 is period 024 and row 1 holds 023's numbers.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0][1], "024");
    EXPECT_EQ(table[1][3], "90817");
    std::vector<std::string> newest;
    ASSERT_TRUE(client.newestDraw(newest));
    ASSERT_EQ(newest.size(), 8u);
    EXPECT_EQ(newest[1], "024");
    for (ServerProcess* server : {first.get(), second.get()}) {
        EXPECT_TRUE(eventually([&] {
            // Each instance logs the database URI with its password masked as ***, and the real
            // password appears nowhere in the log.
            return server->errText().find("draws from postgresql://ssc:***@/") != std::string::npos;
        })) << server->errText();
        EXPECT_EQ(server->errText().find(kPassword), std::string::npos) << server->errText();
    }
}

TEST_F(PgInstances, OneDrawerEveryPeriodOnceAndAFailOverInTime) {
    constexpr int kEvery = 2;
    const std::vector<std::string> args = {"--simulate-every", std::to_string(kEvery)};
    auto first = serve(args);
    ASSERT_TRUE(first);
    auto second = serve(args);
    ASSERT_TRUE(second);
    // The first instance takes the drawer role, and the second, started after it, does not.
    ASSERT_NE(first->errText().find("took the drawer role"), std::string::npos);
    const std::string start = latestPeriodOf(*second);
    ASSERT_TRUE(eventually([&] { return latestPeriodOf(*second) != start; }))
        << "the second instance serves the first one's draws";
    EXPECT_EQ(second->errText().find("took the drawer role"), std::string::npos);

    // The drawer dies between two draws; the other instance draws the next one.
    const std::string atKill = latestPeriodOf(*second);
    const auto killed = Clock::now();
    // stop returns -1 here because the process was killed by the signal and did not exit.
    ASSERT_EQ(first->stop(SIGKILL), -1);
    // The second instance must serve a new draw within kEvery + 5 = 7 s of the kill, which needs
    // it to take the drawer role.
    ASSERT_TRUE(eventually([&] { return latestPeriodOf(*second) != atKill; },
                           std::chrono::seconds(kEvery + 5)))
        << second->errText();
    const auto failOver =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    std::cout << "fail-over: a new draw served " << failOver.count() << " ms after kill -9\n";
    RecordProperty("fail_over_ms", std::to_string(failOver.count()));
    EXPECT_NE(second->errText().find("took the drawer role"), std::string::npos);

    // A restarted first instance finds the second one drawing and does not take the role back.
    first = serve(args);
    ASSERT_TRUE(first);
    const std::string afterRestart = latestPeriodOf(*first);
    // Periods are fixed-width "YYYYMMDD-NNN" text, so string comparison orders them in time.
    ASSERT_TRUE(eventually([&] { return latestPeriodOf(*first) > afterRestart; }));
    EXPECT_EQ(first->errText().find("took the drawer role"), std::string::npos);
    // Both instances are stopped before the export so that no draw is added during the check.
    first.reset();
    second.reset();

    // Every period once: the store is one unbroken run of periods, newest first.
    const auto exported = testing::runServer({"export", "--db", db_});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::vector<Slot> slots;
    std::istringstream lines(exported.out);
    // Each exported line starts with the 8-digit date, then one separator character, then the
    // 3-digit period.
    for (std::string line; std::getline(lines, line);) {
        slots.push_back(
            Slot{*parseDateText(line.substr(0, 8)), *parsePeriodText(line.substr(9, 3))});
    }
    ASSERT_GT(slots.size(), 120u);
    for (std::size_t i = 1; i < slots.size(); ++i) {
        // Each row must be exactly the slot before the row above it, so any gap or repeated period
        // fails.
        EXPECT_EQ(slots[i], previousSlot(slots[i - 1])) << "row " << i;
    }
}

TEST_F(PgInstances, AnAddedDrawReachesEveryInstanceAtOnce) {
    // With the periodic check every 60 s, a draw seen by both within 10 s must have come from the
    // add's announcement and not from a regular check.
    const std::vector<std::string> args = {"--no-simulate", "--check-every", "60"};
    auto first = serve(args);
    auto second = serve(args);
    ASSERT_TRUE(first && second);
    const auto before = Clock::now();
    ASSERT_EQ(add("20261211", "023", "90817").exitCode, 0);
    ASSERT_TRUE(eventually(
        [&] {
            return latestPeriodOf(*first) == "20261211-023" &&
                   latestPeriodOf(*second) == "20261211-023";
        },
        std::chrono::seconds(10)));
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    std::cout << "an added draw was served by both instances " << delay.count()
              << " ms after add began\n";
    RecordProperty("add_seen_ms", std::to_string(delay.count()));
}

TEST_F(PgInstances, TheDatabaseGoingAwayIsNotTheServerGoingAway) {
    const std::vector<std::string> args = {"--simulate-every", "1"};
    auto first = serve(args);
    auto second = serve(args);
    ASSERT_TRUE(first && second);
    // Waits until both instances serve the same non-empty latest period before cutting the
    // database off.
    ASSERT_TRUE(eventually([&] {
        const std::string a = latestPeriodOf(*first);
        return !a.empty() && a == latestPeriodOf(*second);
    }));

    ASSERT_TRUE(cluster_->stopServer());
    // A draw stored just before the stop may have reached one instance and not the other;
    // from here on each keeps what it has.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string kept[] = {latestPeriodOf(*first), latestPeriodOf(*second)};
    ASSERT_FALSE(kept[0].empty() || kept[1].empty());
    // About two seconds of polls: while the database is down, neither instance draws, and both
    // still answer.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(latestPeriodOf(*first), kept[0]);
        EXPECT_EQ(latestPeriodOf(*second), kept[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    DesktopClient desktop;
    ASSERT_TRUE(desktop.client.init(second->urls()[0] + "/appinit.php", 1017));
    std::vector<std::string> newest;
    EXPECT_TRUE(desktop.client.newestDraw(newest)) << "answered from the snapshot";
    DrawTable day;
    // A day query goes to the database, so it fails and the client's error names code 1010.
    EXPECT_FALSE(desktop.client.selectDrawDate(kept[1].substr(0, 8), day))
        << "a day's draws need the database";
    EXPECT_NE(desktop.client.lastError().find("1010"), std::string::npos)
        << desktop.client.lastError();

    // The add command fails with exit code 1 and a single prefixed error line, without the
    // password.
    const auto refused = add("20261211", "023", "90817");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(count(refused.err, "\n"), 1u) << refused.err;
    EXPECT_NE(refused.err.find("ssc-server: "), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find(kPassword), std::string::npos) << refused.err;

    ASSERT_TRUE(cluster_->startServer());
    // Once the cluster is back, both instances must move past the periods they held during the
    // outage.
    ASSERT_TRUE(eventually(
        [&] { return latestPeriodOf(*first) > kept[0] && latestPeriodOf(*second) > kept[1]; },
        std::chrono::seconds(10)))
        << first->errText();
    for (ServerProcess* server : {first.get(), second.get()}) {
        const std::string log = server->errText();
        // Each instance logs the outage once and the recovery once, not once per failed attempt.
        EXPECT_EQ(count(log, "the database is unreachable"), 1u) << log;
        EXPECT_EQ(count(log, "the database is reachable again"), 1u) << log;
        EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    }
}

TEST_F(PgInstances, ADrawAddedAsTheDatabaseComesBackReachesEveryInstance) {
    // Only the announcement, or the look at the store after a reconnect, can bring the draw
    // in time: the periodic look is an hour away.
    const std::vector<std::string> args = {"--no-simulate", "--check-every", "3600"};
    // Draw 022 is stored before the instances start, so both begin with a non-empty store.
    ASSERT_EQ(add("20261211", "022", "11111").exitCode, 0);
    auto first = serve(args);
    auto second = serve(args);
    ASSERT_TRUE(first && second);

    ASSERT_TRUE(cluster_->stopServer());
    for (ServerProcess* server : {first.get(), second.get()}) {
        // Waits until both instances have logged that the database is unreachable before
        // prolonging the outage.
        ASSERT_TRUE(eventually([&] {
            return count(server->errText(), "the database is unreachable") == 1;
        })) << server->errText();
    }
    // Long enough an outage for the listeners to try again only every few seconds: the
    // draw is added and announced before they are back.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    ASSERT_TRUE(cluster_->startServer());
    // Draw 023 is added right after the restart, possibly before the instances reconnect; the 60 s
    // allowance covers their reconnect and the look at the store that follows it.
    ASSERT_EQ(add("20261211", "023", "90817").exitCode, 0);
    for (ServerProcess* server : {first.get(), second.get()}) {
        EXPECT_TRUE(eventually([&] { return latestPeriodOf(*server) == "20261211-023"; },
                               std::chrono::seconds(60)))
            << server->errText();
        EXPECT_EQ(count(server->errText(), "the database is reachable again"), 1u)
            << server->errText();
    }
}

TEST_F(PgInstances, ARowOfAPeriodNoDayHasDoesNotStopTheDrawer) {
    const std::vector<std::string> args = {"--simulate-every", "1"};
    auto server = serve(args);
    ASSERT_TRUE(server);
    // The server's latest period supplies the day on which the out-of-range row is inserted.
    const std::string latest = latestPeriodOf(*server);
    ASSERT_FALSE(latest.empty());
    // The server is stopped before its tables are edited directly.
    server.reset();
    // Before the store checked periods, another program stored period 121 on the newest day.
    PGconn* conn = PQconnectdb(db_.c_str());
    // Drops the period check, marks the schema as version 1, and inserts period 121 on the latest
    // day.
    PGresult* result =
        PQexec(conn, ("ALTER TABLE ssc_draws DROP CONSTRAINT IF EXISTS ssc_draws_period_in_day;"
                      "UPDATE ssc_meta SET value = '1' WHERE key = 'schema_version';"
                      "INSERT INTO ssc_draws VALUES('" +
                      latest.substr(0, 8) + "', 121, '2026-12-11 10:00:00', '99999', 1)")
                         .c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);

    server = serve(args);
    ASSERT_TRUE(server);
    const std::string restarted = latestPeriodOf(*server);
    // The restarted drawer must still advance past the period it began with despite the bad row.
    EXPECT_TRUE(eventually([&] { return latestPeriodOf(*server) > restarted; }))
        << "the drawer goes on drawing\n"
        << server->errText();
    // The bad row is reported as a warning with its count, instead of stopping the drawer.
    EXPECT_NE(server->errText().find("warning: 1 stored draws have a period outside 001-120"),
              std::string::npos)
        << server->errText();
}

}  // namespace
}  // namespace sscplan::appserver
