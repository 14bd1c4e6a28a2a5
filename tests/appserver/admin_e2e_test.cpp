// The admin address of a running ssc-server: the health check for a serving instance and
// for one whose store went away, and the metrics document while requests are answered.

#include <signal.h>

#include <gtest/gtest.h>

#include "appserver/health.h"
#include "tests/appserver/e2e_support.h"
#include "tests/appserver/pg_cluster.h"
#include "tests/appserver/prometheus_text.h"
#include "tests/appserver/raw_socket.h"
#include "tests/support/free_port.h"

namespace sscplan::appserver {
namespace {

using testing::eventually;
using testing::RawClient;
using testing::readPrometheusText;

struct AdminedServer {
    int adminPort = ::sscplan::testing::freeLoopbackPort();
    std::unique_ptr<testing::ServerProcess> server;

    // The test's own options are merged with the fixed --db, --listen and --admin-listen options.
    AdminedServer(const std::string& db, const std::vector<std::string>& args) {
        server = testing::startServer(
            testing::with({"--db", db, "--listen", "127.0.0.1:0", "--admin-listen",
                           "127.0.0.1:" + std::to_string(adminPort)},
                          args),
            1);
    }
    // The health check's status and document; status 0 when it did not answer.
    std::pair<int, nlohmann::json> health() {
        // A new RawClient is made on each call. parse with exceptions off turns a body that is not
        // JSON into a discarded value, so it never throws.
        auto res = RawClient(adminPort).get("/health");
        if (!res) return {0, {}};
        return {res->status, nlohmann::json::parse(res->body, nullptr, false)};
    }
    testing::PrometheusDocument metrics() {
        auto res = RawClient(adminPort).get("/metrics");
        testing::PrometheusDocument doc;
        // The comma expression sets the error and then returns doc, so callers must check that
        // error is empty before they trust any value.
        if (!res || res->status != 200) return doc.error = "no metrics", doc;
        EXPECT_EQ(res->get_header_value("Content-Type"),
                  "text/plain; version=0.0.4; charset=utf-8");
        return readPrometheusText(res->body);
    }
};

// Sums every ssc_requests_total series whose first label is the given function, across its other
// labels. The prefix ends with a comma, so a series with function as its only label does not
// match.
double requestsOf(const testing::PrometheusDocument& doc, const std::string& function) {
    double sum = 0;
    for (const auto& [series, value] : doc.samples) {
        if (series.starts_with("ssc_requests_total{function=\"" + function + "\",")) sum += value;
    }
    return sum;
}

// Counters are compared as after-minus-before deltas, so requests made while the server started do
// not disturb the counts.
TEST(AdminAddress, AServingInstanceIsHealthyAndItsCountersMoveWithTheRequests) {
    testing::TempDir dir;
    AdminedServer instance(dir.file("draws.sqlite"), {"--simulate-every", "60"});
    ASSERT_TRUE(instance.server);

    const auto [status, health] = instance.health();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(health["status"], "serving");
    EXPECT_EQ(health["drawer"], true);
    EXPECT_EQ(health["store_reachable"], true);

    const auto before = instance.metrics();
    ASSERT_EQ(before.error, "");
    RawClient raw(instance.server->port(0));
    constexpr int kGets = 7;
    for (int i = 0; i < kGets; ++i) ASSERT_EQ(raw.get("/newphase")->status, 200);
    testing::DesktopClient desktop;
    // The desktop client runs init and then newestDraw, so the newestdraw counter rises by at
    // least one; GE allows for any further calls.
    ASSERT_TRUE(desktop.client.init(instance.server->urls()[0] + "/appinit.php", 1017));
    std::vector<std::string> newest;
    ASSERT_TRUE(desktop.client.newestDraw(newest));
    // Not on the public address: the admin address answers only there.
    EXPECT_EQ(raw.get("/metrics")->status, 404);

    const auto after = instance.metrics();
    ASSERT_EQ(after.error, "");
    EXPECT_EQ(requestsOf(after, "newphase") - requestsOf(before, "newphase"), kGets);
    EXPECT_GE(requestsOf(after, "newestdraw") - requestsOf(before, "newestdraw"), 1);
    // Every answered request must also be timed: the duration histogram's count equals the sum
    // over all request series.
    double answered = 0;
    for (const auto& [series, value] : after.samples) {
        if (series.starts_with("ssc_requests_total{")) answered += value;
    }
    EXPECT_EQ(after.value("ssc_request_duration_seconds_count"), answered);
    // The socket is held open and never sends anything; eventually polls because the server may
    // count it only after accepting it.
    testing::Socket held(instance.server->port(0));
    ASSERT_TRUE(held.connected());
    EXPECT_TRUE(eventually([&] { return instance.metrics().value("ssc_open_connections") >= 1; }));
    // Read from the snapshot taken before the held socket opened.
    EXPECT_EQ(after.value("ssc_drawer"), 1);
    EXPECT_EQ(after.value("ssc_can_serve"), 1);
}

TEST(AdminAddress, ItsRequestsStayOutOfThePublicLogAndSummary) {
    testing::TempDir dir;
    AdminedServer instance(dir.file("draws.sqlite"), {"--log-requests"});
    ASSERT_TRUE(instance.server);
    // Three health checks and one metrics read on the admin address; none of them may reach the
    // log or the summary.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(instance.health().first, 200);
    ASSERT_EQ(instance.metrics().error, "");
    RawClient raw(instance.server->port(0));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(raw.get("/newphase")->status, 200);

    // SIGTERM gives a clean exit with status 0, and that exit writes the summary; the summary must
    // count only the two public requests.
    ASSERT_EQ(instance.server->stop(SIGTERM), 0);
    const std::string log = instance.server->errText();
    const std::size_t summary = log.find("ssc-server: summary: 2 requests");
    ASSERT_NE(summary, std::string::npos) << log;
    // The search starts at the summary, so the match must be the summary's line for newphase with
    // status 200 and count 2.
    EXPECT_NE(log.find("newphase 200 2", summary), std::string::npos) << log;
    EXPECT_EQ(log.find("health"), std::string::npos) << log;
    EXPECT_EQ(log.find("metrics"), std::string::npos) << log;
}

TEST(AdminAddress, ConnectionsRefusedAtTheCeilingAreCounted) {
    testing::TempDir dir;
    // With a ceiling of one, the held socket takes the only slot. Each further socket is refused
    // and adds exactly one to the counter, and it closes when its loop turn ends.
    AdminedServer instance(dir.file("draws.sqlite"), {"--max-connections", "1"});
    ASSERT_TRUE(instance.server);
    testing::Socket held(instance.server->port(0));
    ASSERT_TRUE(held.connected());
    ASSERT_TRUE(eventually([&] { return instance.metrics().value("ssc_open_connections") == 1; }));
    EXPECT_EQ(instance.metrics().value("ssc_connections_refused_total"), 0);
    for (int i = 0; i < 2; ++i) {
        testing::Socket refused(instance.server->port(0));
        EXPECT_TRUE(eventually(
            [&] { return instance.metrics().value("ssc_connections_refused_total") == i + 1; }));
    }
    // The admin address has a ceiling of its own.
    EXPECT_EQ(instance.health().first, 200);
}

// Needs a real database cluster so the store can be stopped and started under a running server.
TEST(AdminAddress, AnInstanceWhoseStoreIsGoneFallsBehindAndRecovers) {
    std::string failure;
    auto cluster = testing::PgCluster::start(failure);
    ASSERT_TRUE(cluster) << failure;
    const std::string db = cluster->freshDatabase();
    ASSERT_FALSE(db.empty());
    AdminedServer instance(db, {"--simulate-every", "1"});
    ASSERT_TRUE(instance.server);
    ASSERT_EQ(instance.health().first, 200) << instance.server->errText();

    // Once the store is gone, health turns to 503 "behind" as the one-second schedule slips.
    // Snapshot age must pass kHealthGrace.
    ASSERT_TRUE(cluster->stopServer());
    ASSERT_TRUE(eventually([&] { return instance.health().first == 503; }))
        << instance.server->errText();
    const auto [status, health] = instance.health();
    EXPECT_EQ(health["status"], "behind");
    EXPECT_EQ(health["store_reachable"], false);
    EXPECT_GT(health["behind_schedule_seconds"].get<int>(), 0);
    const auto behind = instance.metrics();
    ASSERT_EQ(behind.error, "");
    EXPECT_EQ(behind.value("ssc_store_reachable"), 0);
    EXPECT_EQ(behind.value("ssc_can_serve"), 0);
    EXPECT_GT(behind.value("ssc_snapshot_age_seconds"), kHealthGrace);
    // Meanwhile the public address still answers from the last draws.
    EXPECT_EQ(RawClient(instance.server->port(0)).get("/newphase")->status, 200);

    // After a restart, health returns to 200 and at least one reconnect is counted.
    ASSERT_TRUE(cluster->startServer());
    ASSERT_TRUE(eventually([&] { return instance.health().first == 200; }))
        << instance.server->errText();
    EXPECT_GE(instance.metrics().value("ssc_store_reconnects_total"), 1);
}

}  // namespace
}  // namespace sscplan::appserver
