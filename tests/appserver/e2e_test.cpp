// The real ssc-server binary on free loopback ports, driven by the desktop program's own
// client and, for what that client never sends, by hand-made requests.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "appserver/schedule.h"
#include "client/cloud_client.h"
#include "common/text.h"
#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/posix/http_curl.h"
#include "tests/appserver/e2e_support.h"
#include "tests/appserver/protocol_helpers.h"
#include "tests/appserver/server_process.h"

namespace sscplan::appserver {
namespace {

using testing::callBody;
using testing::DesktopClient;
using testing::eventually;
using testing::kTwoListeners;
using testing::RawClient;
using testing::replyJson;
using testing::ServerProcess;
using testing::startServer;
using testing::TempDir;
using testing::with;
using Clock = std::chrono::steady_clock;

// Expects a row of date, three-character period, draw time, five digits and a non-zero seed; the
// size ASSERT leaves only this helper, so the indexed checks never read past a short row.
void expectWellFormedRow(const std::vector<std::string>& row) {
    ASSERT_EQ(row.size(), 5u);
    EXPECT_TRUE(parseDateText(row[0])) << row[0];
    EXPECT_EQ(row[1].size(), 3u);
    EXPECT_TRUE(parsePeriodText(row[1])) << row[1];
    EXPECT_TRUE(parseDateTimeText(row[2])) << row[2];
    EXPECT_EQ(row[3].size(), 5u);
    EXPECT_EQ(row[3].find_first_not_of("0123456789"), std::string::npos) << row[3];
    EXPECT_NE(textToInt(row[4]), 0) << row[4];
}

// Dereferences the parse results directly, so it is meant only for rows already checked by
// expectWellFormedRow.
Slot slotOfRow(const std::vector<std::string>& row) {
    return Slot{*parseDateText(row[0]), *parsePeriodText(row[1])};
}

class ServerEndToEnd : public ::testing::Test {
  protected:
    // Each test gets its own SQLite file in a fresh TempDir, so no draws or sessions carry over
    // from one test to the next.
    std::string db() const { return dir_.file("draws.sqlite"); }
    TempDir dir_;
};

TEST_F(ServerEndToEnd, ServesTheDesktopClientOnBothEndpoints) {
    // An hour between simulated draws keeps the newest draw fixed while the four client passes
    // below run.
    auto server = startServer(with(kTwoListeners, {"--db", db(), "--simulate-every", "3600"}));
    ASSERT_TRUE(server);
    // Every listener is tried with every init path, each with a new DesktopClient, so no client
    // state leaks between combinations.
    for (std::size_t listener = 0; listener < 2; ++listener) {
        for (const char* path : {"/appinit.php", "/"}) {
            DesktopClient desktop;
            const std::string base = server->urls()[listener];
            ASSERT_TRUE(desktop.client.init(base + path, 1017)) << desktop.client.lastError();
            InitSettings settings;
            desktop.client.copySettings(settings);
            // Each listener advertises a draw URL built on its own base address.
            EXPECT_EQ(settings.drawurl, base + "/draw");
            EXPECT_EQ(settings.version, "1.41");

            DrawTable table;
            ASSERT_TRUE(desktop.client.selectDraw(50, table)) << desktop.client.lastError();
            ASSERT_EQ(table.size(), 50u);
            for (std::size_t i = 0; i < table.size(); ++i) {
                expectWellFormedRow(table[i]);
                if (i > 0) {
                    // The table runs newest first, with each row's slot exactly the previous slot
                    // of the row above it.
                    EXPECT_EQ(slotOfRow(table[i]), previousSlot(slotOfRow(table[i - 1])))
                        << "newest first, one period apart, row " << i;
                }
            }

            std::vector<std::string> newest;
            ASSERT_TRUE(desktop.client.newestDraw(newest));
            // newestdraw returns eight fields: the five of the newest row, then the date, period
            // and time of the next draw.
            ASSERT_EQ(newest.size(), 8u);
            EXPECT_EQ(std::vector<std::string>(newest.begin(), newest.begin() + 5), table[0]);
            EXPECT_EQ(Slot(*parseDateText(newest[5]), *parsePeriodText(newest[6])),
                      nextSlot(slotOfRow(table[0])));

            const std::string latest = desktop.client.latestPeriod();
            // latestPeriod is "DATE-PERIOD" text built from the newest row's first two fields.
            EXPECT_EQ(latest, table[0][0] + "-" + table[0][1]);

            DrawTable day;
            ASSERT_TRUE(desktop.client.selectDrawDate(table[0][0], day))
                << desktop.client.lastError();
            ASSERT_FALSE(day.empty());
            // A day's table also starts with the newest draw and holds rows of that date only.
            EXPECT_EQ(day[0], table[0]);
            for (const auto& row : day) EXPECT_EQ(row[0], table[0][0]);

            std::string notice;
            EXPECT_TRUE(desktop.client.getInit(notice));
            EXPECT_FALSE(notice.empty());
        }
    }
}

TEST_F(ServerEndToEnd, TimetableStoreStartsWithTheLastScheduledDraws) {
    // With one listener and no simulation option, every row's time must equal the timetable's time
    // for its slot.
    auto server = startServer({"--listen", "127.0.0.1:0", "--db", db()}, 1);
    ASSERT_TRUE(server);
    DesktopClient desktop;
    ASSERT_TRUE(desktop.client.init(server->urls()[0] + "/appinit.php", 1017));
    DrawTable table;
    ASSERT_TRUE(desktop.client.selectDraw(120, table));
    ASSERT_EQ(table.size(), 120u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        expectWellFormedRow(table[i]);
        EXPECT_EQ(table[i][2], scheduledRecord(slotOfRow(table[i])).drawTime) << i;
        if (i > 0) {
            EXPECT_EQ(slotOfRow(table[i]), previousSlot(slotOfRow(table[i - 1])));
        }
    }
    std::vector<std::string> newest;
    ASSERT_TRUE(desktop.client.newestDraw(newest));
    ASSERT_EQ(newest.size(), 8u);
    // The announced next draw must match the scheduled record of the slot after the newest one,
    // field for field.
    const DrawRecord next =
        scheduledRecord(nextSlot(Slot{*parseDateText(newest[0]), *parsePeriodText(newest[1])}));
    EXPECT_EQ(newest[5], next.date);
    EXPECT_EQ(newest[6], next.periodNo);
    EXPECT_EQ(newest[7], next.drawTime);
}

TEST_F(ServerEndToEnd, AnnouncesTheNextDrawBeforeItComes) {
    // One simulated draw every 2 seconds lets a new draw arrive well within the 15-second default
    // wait of eventually().
    auto server = startServer(with(kTwoListeners, {"--db", db(), "--simulate-every", "2"}));
    ASSERT_TRUE(server);
    DesktopClient desktop;
    ASSERT_TRUE(desktop.client.init(server->urls()[0] + "/appinit.php", 1017));
    std::vector<std::string> before;
    ASSERT_TRUE(desktop.client.newestDraw(before));
    ASSERT_EQ(before.size(), 8u);
    // Fields 5 to 7 hold the date, period and time announced for the next draw.
    const std::vector<std::string> announced(before.begin() + 5, before.end());

    ASSERT_TRUE(eventually([&] {
        const std::string latest = desktop.client.latestPeriod();
        // The last three characters of "DATE-PERIOD" are the period, which is compared with the
        // period seen before.
        return latest.size() >= 3 && latest.substr(latest.size() - 3) != before[1];
    })) << "no new draw within the bounded wait";
    std::vector<std::string> after;
    ASSERT_TRUE(desktop.client.newestDraw(after));
    ASSERT_EQ(after.size(), 8u);
    // The new newest row's date, period and time must be exactly the ones announced before it
    // came.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3), announced)
        << "the draw that came is the one announced, at the announced time";
    DrawTable table;
    ASSERT_TRUE(desktop.client.selectDraw(50, table));
    EXPECT_EQ(std::vector<std::string>(table[0].begin(), table[0].begin() + 3), announced);
}

TEST_F(ServerEndToEnd, DrawsAndSessionsSurviveKillMinusNine) {
    // With --no-simulate, the only draw is the one that `add` records from a separate process
    // writing the same file.
    const std::vector<std::string> args = with(kTwoListeners, {"--db", db(), "--no-simulate"});
    auto server = startServer(args);
    ASSERT_TRUE(server);
    const auto added = testing::runServer({"add", "20261211", "023", "90817", "--db", db()});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // port(1) is the second listener, so the draw recorded elsewhere must reach it as well.
    RawClient raw(server->port(1));
    ASSERT_TRUE(eventually([&] {
        auto res = raw.get("/newphase");
        return res && res->body == "20261211-023";
    })) << "the server picks up a draw another process recorded";
    // An init call made with a fresh call token returns, inside its encoded data, a session token
    // that the restarted server must still accept.
    const auto init = raw.post("/appinit.php", callBody("init", {}, raw.callToken()));
    ASSERT_EQ(init["errcode"], "0");
    const std::string session = testing::decodedData(init).value("token", std::string());
    ASSERT_FALSE(session.empty());

    // The tests expect -1 from stop after SIGKILL and 0 after a SIGTERM exit, as in the refusal
    // test below.
    ASSERT_EQ(server->stop(SIGKILL), -1);
    // The same arguments and the same file, so the new process can only know the draw and the
    // session from the store.
    server = startServer(args);
    ASSERT_TRUE(server);
    RawClient again(server->port(0));
    const auto reply = again.call("select_draw", {session, "50"});
    ASSERT_EQ(reply["errcode"], "0") << "the session token outlives the process: " << reply;
    // `add` was given no time, so the 01:55:00 in this "|+|"-separated row comes from the server.
    EXPECT_NE(reply["data"].get<std::string>().find("20261211|+|023|+|2026-12-11 01:55:00|+|90817"),
              std::string::npos);
}

TEST_F(ServerEndToEnd, ASimulatedDrawOnceServedSurvivesKillMinusNine) {
    const std::vector<std::string> args = {"--listen", "127.0.0.1:0",      "--db",
                                           db(),       "--simulate-every", "1"};
    auto server = startServer(args, 1);
    ASSERT_TRUE(server);
    RawClient raw(server->port(0));
    std::string first;
    std::string served;
    // Remembers the first answer, then stops at the first answer that differs from it, which means
    // a draw was served after the one first seen.
    ASSERT_TRUE(eventually([&] {
        auto res = raw.get("/newphase");
        if (!res) return false;
        if (first.empty()) first = res->body;
        served = res->body;
        return served != first;
    }));
    ASSERT_EQ(server->stop(SIGKILL), -1);
    // served is "DATE-PERIOD": eight date characters, a dash, then the period starting at index 9.
    const std::string date = served.substr(0, 8);
    const std::string period = served.substr(9);
    // export prints comma-separated lines, so the draw served just before the kill must appear as
    // "DATE,PERIOD,".
    EXPECT_NE(testing::runServer({"export", "--db", db()}).out.find(date + "," + period + ","),
              std::string::npos);
}

TEST_F(ServerEndToEnd, PanelDataFollowsANewDrawAndThePageSaysTheDrawsAreSimulated) {
    auto server =
        startServer({"--listen", "127.0.0.1:0", "--db", db(), "--simulate-every", "1"}, 1);
    ASSERT_TRUE(server);
    RawClient raw(server->port(0));
    const auto first = raw.get("/panel/data");
    ASSERT_TRUE(first);
    // The panel's data comes as JSON with an explicit UTF-8 charset.
    EXPECT_EQ(first->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const auto before = nlohmann::json::parse(first->body);
    const std::string announced = before["next"]["period"];
    nlohmann::json after;
    ASSERT_TRUE(eventually([&] {
        auto res = raw.get("/panel/data");
        if (!res) return false;
        after = nlohmann::json::parse(res->body);
        return after["latest"] != before["latest"];
    })) << "no new draw within the bounded wait";
    // One draw a second: the one announced came, perhaps followed by another already.
    EXPECT_GE(after["latest"].get<std::string>(), announced);
    EXPECT_EQ(after["draws"][0][0], after["latest"]);
    bool moved = false;
    // Every row is searched rather than row 1 alone, because more than one draw may have arrived.
    for (const auto& row : after["draws"]) moved = moved || row[0] == before["latest"];
    EXPECT_TRUE(moved) << "the earlier latest draw moved down the table: " << after["draws"];
    const auto panel = raw.get("/panel");
    ASSERT_TRUE(panel);
    // The page must state, in Chinese, that the site's draw data is simulated.
    EXPECT_NE(panel->body.find("本站开奖数据为模拟数据"), std::string::npos);
    EXPECT_NE(panel->body.find("id=\"panel-data\""), std::string::npos);
    // The Windows program's browser control shows the panel in its newest document mode;
    // the pages people open in their own browser need no such word.
    EXPECT_EQ(panel->get_header_value("X-UA-Compatible"), "IE=edge");
    const auto history = raw.get("/history");
    ASSERT_TRUE(history);
    // Only the panel page carries X-UA-Compatible; the history page must not.
    EXPECT_FALSE(history->has_header("X-UA-Compatible"));
}

TEST_F(ServerEndToEnd, RefusesBadRequestsAndGoesOnAnswering) {
    auto server = startServer(with(kTwoListeners, {"--db", db(), "--simulate-every", "3600"}));
    ASSERT_TRUE(server);
    RawClient raw(server->port(0));
    struct Case {
        const char* name;
        std::string body;
        const char* errcode;
    };
    // Covers an oversized body, a form over 8 KiB, undecodable DATA, a made-up call token,
    // application 4242, an unknown function and a 56-character session never issued; each call
    // token is fetched while the list is built.
    const std::vector<Case> cases = {
        {"100 KiB body", "DATA=" + std::string(100 * 1024, 'A'), "1001"},
        {"form body over 8 KiB", "DATA=" + std::string(10 * 1024, 'A'), "1003"},
        {"garbage", "DATA=%%%", "1002"},
        {"wrong token", callBody("init", {}, "0123456789abcdef"), "1003"},
        {"unknown application", callBody("init", {}, raw.callToken(), "4242"), "1005"},
        {"unknown function", callBody("delete_all", {"x"}, raw.callToken()), "1006"},
        {"forged session", callBody("newestdraw", {std::string(56, 'f')}, raw.callToken()), "1007"},
    };
    for (const Case& c : cases) {
        // A new client for each case, so the connection state left by one refusal cannot affect
        // the next.
        RawClient fresh(server->port(0));
        const auto reply = fresh.post("/draw", c.body);
        ASSERT_TRUE(reply.is_object()) << c.name;
        EXPECT_EQ(reply["errcode"], c.errcode) << c.name;
        EXPECT_FALSE(reply["msg"].get<std::string>().empty()) << c.name;
    }
    // Unknown paths get a plain 404.
    EXPECT_EQ(raw.get("/no-such-page")->status, 404);

    // A client that sends half a request and then nothing holds one connection, not the
    // server.
    const int stalled = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server->port(0)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A raw socket, because the HTTP clients would always finish the request they send.
    ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string half = "POST /draw HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nDATA=";
    // Declares 100 body bytes but sends only "DATA=", leaving the server waiting on this
    // connection.
    ASSERT_EQ(send(stalled, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));

    DesktopClient desktop;
    // The desktop client must still be served on the same listener while the half request is
    // pending.
    ASSERT_TRUE(desktop.client.init(server->urls()[0] + "/appinit.php", 1017));
    std::vector<std::string> newest;
    EXPECT_TRUE(desktop.client.newestDraw(newest));
    EXPECT_EQ(newest.size(), 8u);
    // The stalled socket is closed only after the desktop exchange, so the stall lasts through all
    // of it.
    close(stalled);

    EXPECT_EQ(server->stop(SIGTERM), 0);
    const std::string log = server->errText();
    // The server's stderr must log the answered newestdraw with code 0, a refusal with code 1003
    // and the stop on SIGTERM.
    EXPECT_NE(log.find("newestdraw 0 "), std::string::npos) << log;
    EXPECT_NE(log.find("- 1003 "), std::string::npos) << log;
    EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos) << log;
}

TEST_F(ServerEndToEnd, OffersAnUpdateFileWithItsSignature) {
    const std::string file = dir_.file("sscplan-1.50.bin");
    // The 12-byte image contains NUL bytes, so its length is passed explicitly; a C-string
    // constructor would stop at the first NUL.
    std::ofstream(file, std::ios::binary) << std::string(
        "\x7f"
        "ELF image\0\1",
        12);
    // The signature sits next to the image under the same name with ".sig" added, and both files
    // are served.
    std::ofstream(file + ".sig", std::ios::binary) << "signature bytes";
    auto server =
        startServer(with(kTwoListeners, {"--db", db(), "--simulate-every", "3600",
                                         "--offer-version", "1.50", "--offer-file", file}));
    ASSERT_TRUE(server);
    DesktopClient desktop;
    // Init goes through the second listener's root path, so the offer URL must be built on that
    // base.
    ASSERT_TRUE(desktop.client.init(server->urls()[1] + "/", 1017));
    InitSettings settings;
    desktop.client.copySettings(settings);
    EXPECT_EQ(settings.version, "1.50");
    // proupurl is the listener's base, then /update/, then the offered file's name.
    EXPECT_EQ(settings.proupurl, server->urls()[1] + "/update/sscplan-1.50.bin");
    RawClient raw(server->port(1));
    const auto image = raw.get("/update/sscplan-1.50.bin");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->body, std::string("\x7f"
                                       "ELF image\0\1",
                                       12));
    EXPECT_EQ(raw.get("/update/sscplan-1.50.bin.sig")->body, "signature bytes");
    const auto panel = raw.get("/panel");
    ASSERT_TRUE(panel);
    // With an update on offer, the panel page includes an SVG element.
    EXPECT_NE(panel->body.find("<svg"), std::string::npos);
}

TEST_F(ServerEndToEnd, RefusesToStartOnAMismatchedStoreOrAMissingOffer) {
    // The store already holds a draw recorded with `add` before any server runs.
    ASSERT_EQ(testing::runServer({"add", "20261211", "023", "90817", "--db", db()}).exitCode, 0);
    const auto simulated = testing::runServer(
        {"serve", "--listen", "127.0.0.1:0", "--db", db(), "--simulate-every", "2"});
    EXPECT_EQ(simulated.exitCode, 1);
    EXPECT_NE(simulated.err.find("this store holds recorded draws"), std::string::npos)
        << simulated.err;
    EXPECT_EQ(simulated.out, "") << "it never listened";

    const auto missing =
        testing::runServer({"serve", "--listen", "127.0.0.1:0", "--db", db(), "--no-simulate",
                            "--offer-file", dir_.file("absent.bin")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot offer the update"), std::string::npos) << missing.err;

    // An offer that cannot be served is named with the reason, and nothing listens.
    sscplan::testing::writeTestFile(dir_.file("unsigned.bin"), "image");
    // A FIFO exists but cannot be served as an offer, and mkfifo must succeed for that case to be
    // tested at all.
    ASSERT_EQ(::mkfifo(dir_.file("fifo.bin").c_str(), 0600), 0);
    const struct {
        std::string file;
        std::string reason;
    } offers[] = {
        {dir_.file("absent.bin"), dir_.file("absent.bin") + ": No such file or directory"},
        {dir_.path().string(), dir_.path().string() + ": Is a directory"},
        {dir_.file("fifo.bin"), dir_.file("fifo.bin") + ": Operation not supported"},
        {dir_.file("unsigned.bin"), dir_.file("unsigned.bin.sig") + ": No such file or directory"},
    };
    for (const auto& offer : offers) {
        const auto refused = testing::runServer({"serve", "--listen", "127.0.0.1:0", "--db", db(),
                                                 "--no-simulate", "--offer-file", offer.file});
        EXPECT_EQ(refused.exitCode, 1) << offer.file;
        // The whole of stderr is compared, so the refusal must be exactly this single line.
        EXPECT_EQ(refused.err,
                  "ssc-server: cannot offer the update: cannot read " + offer.reason + "\n");
        EXPECT_EQ(refused.out, "") << offer.file;
    }

    const auto versionOnly = testing::runServer(
        {"serve", "--listen", "127.0.0.1:0", "--db", db(), "--offer-version", "2.0"});
    // Exit code 2 for an invalid combination of options, unlike the 1 given for a refused store or
    // offer.
    EXPECT_EQ(versionOnly.exitCode, 2);
    EXPECT_NE(versionOnly.err.find("--offer-version needs --offer-file"), std::string::npos);
}

}  // namespace
}  // namespace sscplan::appserver
