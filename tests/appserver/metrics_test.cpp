/*
 * Checks a test reader of the Prometheus text format against malformed documents, then uses that
 * reader to read back ServerMetrics::exposition and compare each series with what was recorded:
 * request counts by function and result, the latency histogram, and the readings of one instance.
 * A threaded test shows that counts from several threads add up and that pairs past the table's
 * size fall into a single "other" series. Last, judgeHealth's verdicts and the fields healthJson
 * writes from them are checked over tables of store confirmation times and draw schedules, all
 * taken against one fixed clock value.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "appserver/health.h"
#include "appserver/metrics.h"
#include "tests/appserver/prometheus_text.h"

namespace sscplan::appserver {
namespace {

using testing::readPrometheusText;

// Each case expects only a fragment within the error text, not its exact wording.
TEST(PrometheusReader, RefusesWhatTheFormatDoesNotAllow) {
    struct Case {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"a 1", "no line feed at the end"},
        {"a{b=\"x\\t\"} 1\n", "bad escape"},
        {"a{b=x} 1\n", "unquoted label"},
        {"a{b=\"x\" 1\n", "label without '='"},
        {"a{b=\"x 1\n", "unterminated label value"},
        {"1a 1\n", "bad metric name"},
        {"a one\n", "bad value"},
        {"a 1\n# TYPE a counter\n", "after its samples"},
        {"# TYPE a counter\n# TYPE a counter\na 1\n", "twice"},
        {"# TYPE a counter\na -1\n", "below zero"},
        {"# TYPE a fancy\n", "bad type"},
        {"a{x=\"1\"} 1\nb 1\na{x=\"2\"} 1\n", "stand together"},
        {"a{x=\"1\",y=\"2\"} 1\na{y=\"2\",x=\"1\"} 1\n", "series written twice"},
        {"# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_sum 1\nh_count 1\n", "no +Inf bucket"},
        {"# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"+Inf\"} 1\nh_sum 1\nh_count 1\n",
         "not cumulative"},
        {"# TYPE h histogram\nh_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count 1\n", "_count missing"},
    };
    for (const Case& c : cases) {
        const auto doc = readPrometheusText(c.text);
        EXPECT_NE(doc.error.find(c.fault), std::string::npos) << c.text << " -> " << doc.error;
    }
    // A valid document using an escaped backslash in HELP, a comment line, a trailing comma after
    // the last label and a timestamp after a value; the lookup key has no trailing comma, and 7 is
    // the value, not the timestamp.
    const auto good = readPrometheusText(
        "# HELP h a \\\\ help\n# TYPE h histogram\nh_bucket{le=\"0.5\"} 1\n"
        "h_bucket{le=\"+Inf\"} 2\nh_sum 3.5\nh_count 2\n# a comment\nu{a=\"\\\"\\n\",} 7 1700\n");
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.value("h_count"), 2);
    EXPECT_EQ(good.value("u{a=\"\\\"\\n\"}"), 7);
}

TEST(ServerMetrics, TheDocumentReadsBackAndCountsWhatWasAnswered) {
    ServerMetrics metrics;
    struct Request {
        const char* function;
        const char* result;
        std::int64_t latencyUs;
    };
    // Latencies are in microseconds: 0.0001, 0.0004, 0.003, 2 and 9 seconds. The cumulative
    // buckets expected below follow from them, e.g. le 1 holds 3 and le 5 holds 4, and the sum is
    // 11.0035. The last function name carries a quote, a backslash and a line feed, which the
    // label must escape.
    const Request requests[] = {
        {"newestdraw", "0", 100},        {"newestdraw", "0", 400},
        {"newestdraw", "10002", 3000},   {"newphase", "200", 2000000},
        {"odd\"na\\me\n", "0", 9000000},
    };
    for (const Request& r : requests) metrics.request(r.function, r.result, r.latencyUs);

    // Readings not set here are expected to show as 0 in ssc_store_reachable and ssc_can_serve.
    InstanceReadings readings;
    readings.openConnections = 3;
    readings.refusedAtCeiling = 2;
    readings.logLinesDropped = 5;
    readings.drawer = true;
    readings.storeReconnects = 4;
    readings.snapshotAgeSeconds = 7;
    readings.drawOverdueSeconds = 11;
    const std::string text = metrics.exposition(readings);
    const auto doc = readPrometheusText(text);
    ASSERT_EQ(doc.error, "") << text;
    EXPECT_EQ(doc.type.at("ssc_requests_total"), "counter");
    EXPECT_EQ(doc.type.at("ssc_request_duration_seconds"), "histogram");

    const std::pair<std::string, double> expected[] = {
        {"ssc_requests_total{function=\"newestdraw\",errcode=\"0\"}", 2},
        {"ssc_requests_total{function=\"newestdraw\",errcode=\"10002\"}", 1},
        {"ssc_requests_total{function=\"newphase\",errcode=\"200\"}", 1},
        {"ssc_requests_total{function=\"odd\\\"na\\\\me\\n\",errcode=\"0\"}", 1},
        {"ssc_request_duration_seconds_bucket{le=\"0.00025\"}", 1},
        {"ssc_request_duration_seconds_bucket{le=\"0.0005\"}", 2},
        {"ssc_request_duration_seconds_bucket{le=\"0.005\"}", 3},
        {"ssc_request_duration_seconds_bucket{le=\"1\"}", 3},
        {"ssc_request_duration_seconds_bucket{le=\"5\"}", 4},
        {"ssc_request_duration_seconds_bucket{le=\"+Inf\"}", 5},
        {"ssc_request_duration_seconds_count", 5},
        {"ssc_request_duration_seconds_sum", 11.0035},
        {"ssc_open_connections", 3},
        {"ssc_connections_refused_total", 2},
        {"ssc_log_lines_dropped_total", 5},
        {"ssc_drawer", 1},
        {"ssc_store_reachable", 0},
        {"ssc_store_reconnects_total", 4},
        {"ssc_snapshot_age_seconds", 7},
        {"ssc_draw_overdue_seconds", 11},
        {"ssc_can_serve", 0},
    };
    for (const auto& [series, value] : expected) {
        EXPECT_DOUBLE_EQ(doc.value(series), value) << series << "\n" << text;
    }
}

TEST(ServerMetrics, CountsFromManyThreadsAddUpAndOverflowIntoOther) {
    ServerMetrics metrics;
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    // Threads record names f0 upward in a cycle, more distinct pairs than the table holds, each
    // with latency i microseconds.
    constexpr int kFunctions = ServerMetrics::kPairs + 44;  // more pairs than the table holds
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&metrics] {
            for (int i = 0; i < kEach; ++i) {
                metrics.request("f" + std::to_string(i % kFunctions), "0", i);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const auto doc = readPrometheusText(metrics.exposition({}));
    ASSERT_EQ(doc.error, "");
    double total = 0;
    std::size_t series = 0;
    for (const auto& [name, value] : doc.samples) {
        if (!name.starts_with("ssc_requests_total{")) continue;
        total += value;
        ++series;
    }
    // The total of 4 × 5000 = 20,000 must hold however the pairs split between table slots and the
    // other series.
    EXPECT_EQ(total, kThreads * kEach);
    // kPairs series, one per pair the table kept, plus the single other series for the rest.
    EXPECT_EQ(series, ServerMetrics::kPairs + 1);
    EXPECT_GT(doc.value("ssc_requests_total{function=\"other\",errcode=\"other\"}"), 0);
    EXPECT_EQ(doc.value("ssc_request_duration_seconds_count"), kThreads * kEach);
}

TEST(Health, BehindOnlyWhenNeitherTheStoreNorTheScheduleVouchesForTheDraws) {
    struct Case {
        const char* name;
        // Due one second ago is written 0 - 1 because 0 would mean no draw announced. Expected:
        // confirmed 60 s ago and due kHealthGrace + 3 ago is 3 s behind; with nothing announced,
        // confirmed kHealthGrace + 9 ago is 9 s behind; never read cannot serve yet is 0 behind.
        std::int64_t confirmedAgo;  // seconds before now; -1 never
        std::int64_t nextDueIn;     // seconds after now; 0 none announced
        bool canServe;
        std::int64_t behind;
    };
    const Case cases[] = {
        {"store just confirmed", 0, 30, true, 0},
        {"store confirmed, next draw overdue (a late result)", 0, -600, true, 0},
        {"store away, next draw still ahead", 3600, 300, true, 0},
        {"store away, next draw just due", 60, 0 - 1, true, 0},
        {"store away past the grace after the due draw", 60, -(kHealthGrace + 3), false, 3},
        {"store away, nothing announced, within the grace", kHealthGrace, 0, true, 0},
        {"store away, nothing announced, past the grace", kHealthGrace + 9, 0, false, 9},
        {"never read the store", -1, 30, false, 0},
    };
    // A fixed now keeps every case independent of the clock.
    const std::int64_t now = 1'800'000'000;
    for (const Case& c : cases) {
        HealthInput input;
        input.now = now;
        // -1 becomes confirmedUnix 0, the value used for a store never read; likewise nextDueIn 0
        // becomes nextDueUnix 0.
        input.confirmedUnix = c.confirmedAgo < 0 ? 0 : now - c.confirmedAgo;
        input.nextDueUnix = c.nextDueIn == 0 ? 0 : now + c.nextDueIn;
        const HealthVerdict verdict = judgeHealth(input);
        EXPECT_EQ(verdict.canServe, c.canServe) << c.name;
        EXPECT_EQ(verdict.behindSeconds, c.behind) << c.name;
        // The JSON status is expected to be "serving" or "behind" exactly as canServe is true or
        // false.
        const auto json = nlohmann::json::parse(healthJson(input, verdict));
        EXPECT_EQ(json["status"], c.canServe ? "serving" : "behind") << c.name;
    }
}

TEST(Health, ShowsADrawOverdueWhicheverInstanceDraws) {
    struct Case {
        const char* name;
        std::int64_t drawDueIn;  // seconds after now; 0 none expected (recorded draws)
        std::int64_t overdue;
    };
    const Case cases[] = {
        {"the next draw still ahead", 4, 0},
        {"no draw expected of any instance", 0, 0},
        {"the next draw due a moment ago", -1, 1},
        {"the drawer stalled", -18, 18},
    };
    const std::int64_t now = 1'800'000'000;
    for (const Case& c : cases) {
        HealthInput input;
        input.now = now;
        input.confirmedUnix = now;
        // The store is confirmed now with the next draw 30 s ahead, so serving is never in
        // question and only the draw schedule varies between cases.
        input.nextDueUnix = now + 30;
        // 0 means no draw expected; a due time in the past gives its distance as overdue, e.g. -18
        // gives 18.
        input.drawDueUnix = c.drawDueIn == 0 ? 0 : now + c.drawDueIn;
        const HealthVerdict verdict = judgeHealth(input);
        EXPECT_EQ(verdict.drawOverdueSeconds, c.overdue) << c.name;
        // Every instance serves the same draws: a late drawer is shown, not a reason to stop.
        EXPECT_TRUE(verdict.canServe) << c.name;
        const auto json = nlohmann::json::parse(healthJson(input, verdict));
        // The JSON field carries the same overdue seconds as the verdict.
        EXPECT_EQ(json["draw_overdue_seconds"], c.overdue) << c.name;
    }
}

}  // namespace
}  // namespace sscplan::appserver
