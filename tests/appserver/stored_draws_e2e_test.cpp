// The real ssc-server over a store into which another tool wrote rows the server would
// never write: they are left out, named once in the log, and the other draws are served.

#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "tests/appserver/e2e_support.h"

namespace sscplan::appserver {
namespace {

using testing::DesktopClient;
using testing::runServer;
using testing::startServer;
using testing::TempDir;

// Adds three good draws for one day through `ssc-server add`, then writes four more rows straight
// into the draws table. It starts the server twice on that file. Each time it checks that the
// desktop client, the history page and the panel data see only the three good draws. It also
// checks that the log names each foreign row exactly once, across repeated requests.
constexpr const char* kDate = "20261210";

// Writes rows as an outside tool would, bypassing every check of the server's commands
// (a period outside the day the store's own triggers refuse).
void writeForeignRows(const std::string& db) {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    char* error = nullptr;
    // Four rows, periods 4, 5, 7 and 8. Three take a field cast from raw bytes, and one has a
    // four-digit number where the added draws have five.
    const int rc =
        sqlite3_exec(handle,
                     "INSERT INTO draws VALUES('20261210', 4, '2026-12-10 00:20:00', "
                     "CAST(X'3132FF3435' AS TEXT), 9);"
                     "INSERT INTO draws VALUES('20261210', 5, '2026-12-10 00:25:00', '1234', 9);"
                     "INSERT INTO draws VALUES(CAST(X'31C328303631' AS TEXT), 7, '2026-12-10 "
                     "00:35:00', '55555', 9);"
                     "INSERT INTO draws VALUES('20261210', 8, CAST(X'FE' AS TEXT), '55555', 9);",
                     nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(handle);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Each search restarts one past the last match, so overlapping matches count too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// What the desktop program and a browser get from the server on `base`.
void expectOnlyTheGoodDraws(const std::string& base) {
    DesktopClient desktop;
    ASSERT_TRUE(desktop.client.init(base + "/appinit.php", 1017)) << desktop.client.lastError();
    DrawTable table;
    ASSERT_TRUE(desktop.client.selectDraw(50, table)) << desktop.client.lastError();
    // At most 50 are asked for and only the three good draws come back, newest first: row 0 is
    // period 003 and row 2 is 001.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0][1], "003");
    EXPECT_EQ(table[0][3], "33333");
    EXPECT_EQ(table[2][1], "001");

    std::vector<std::string> newest;
    ASSERT_TRUE(desktop.client.newestDraw(newest)) << desktop.client.lastError();
    ASSERT_EQ(newest.size(), 8u);
    EXPECT_EQ(newest[1], "003");
    EXPECT_EQ(newest[6], "004");

    DrawTable day;
    ASSERT_TRUE(desktop.client.selectDrawDate(kDate, day)) << desktop.client.lastError();
    // All good draws are on `kDate`, so the day's table must equal the recent table.
    EXPECT_EQ(day, table);

    httplib::Client http("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
    http.set_read_timeout(8);
    const auto page = http.Get(std::string("/history?date=") + kDate);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("33333"), std::string::npos);
    // "55555" occurs only in the foreign rows 7 and 8, so its absence shows they are left off the
    // page.
    EXPECT_EQ(page->body.find("55555"), std::string::npos);
    const auto data = http.Get("/panel/data");
    ASSERT_TRUE(data);
    // The latest served period is the last good one, not a later foreign row.
    EXPECT_EQ(nlohmann::json::parse(data->body)["latest"], "20261210-003");
}

TEST(StoredDrawsEndToEnd, ForeignRowsAreLeftOutAndTheServerKeepsServingAcrossRestarts) {
    TempDir dir;
    const std::string db = dir.file("draws.sqlite");
    for (const auto& [period, numbers] :
         {std::pair{"001", "11111"}, std::pair{"002", "22222"}, std::pair{"003", "33333"}}) {
        const auto added = runServer({"add", "--db", db, kDate, period, numbers});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    writeForeignRows(db);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "restart");
        auto server = startServer({"--db", db, "--no-simulate", "--listen", "127.0.0.1:0"}, 1);
        ASSERT_TRUE(server);
        // Two rounds per start, so the log counts below show each row is named once per start, not
        // once per request.
        for (int round = 0; round < 2; ++round) expectOnlyTheGoodDraws(server->urls()[0]);

        const std::string log = server->errText();
        // One line for each of the four foreign rows.
        EXPECT_EQ(occurrences(log, "is not served"), 4u) << log;
        EXPECT_EQ(occurrences(log, "20261210-004 is not served: numbers '12\\xff45'"), 1u)
            << "named once, with the bad bytes escaped:\n"
            << log;
        // The byte shows up only escaped, never raw.
        EXPECT_EQ(log.find('\xff'), std::string::npos);
        EXPECT_EQ(server->stop(SIGTERM), 0) << server->errText();
    }
}

}  // namespace
}  // namespace sscplan::appserver
