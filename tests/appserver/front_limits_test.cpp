// The real ssc-server binary with small limits set through its options: clients that
// trickle, hold connections or send too much hold only their own socket.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/appserver/raw_socket.h"
#include "tests/appserver/server_process.h"

namespace sscplan::appserver {
namespace {

using testing::get;
using testing::ServerProcess;
using testing::Socket;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

// Asks a fresh connection for /newphase and returns the whole reply; it returns an empty string
// when it cannot connect or send, so a caller's find("200 OK") then fails as a plain test failure.
std::string latestPeriod(int port) {
    Socket socket(port);
    if (!socket.connected() || !socket.send(get("/newphase"))) return {};
    return socket.reply();
}

class FrontLimits : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, which tests read back through port(0); the database
    // lives in the fixture's directory, and the caller's limits are appended after the fixed
    // options. A server that fails to start is only recorded by EXPECT and returned as null, so
    // each test must ASSERT on it before use.
    std::unique_ptr<ServerProcess> start(const std::vector<std::string>& limits) {
        std::vector<std::string> args = {
            "--listen", "127.0.0.1:0", "--db", dir_.file("d.sqlite"), "--simulate-every", "3600"};
        args.insert(args.end(), limits.begin(), limits.end());
        std::string failure;
        auto server = ServerProcess::start(args, 1, failure);
        EXPECT_TRUE(server) << failure;
        return server;
    }
    TempDir dir_;
};

TEST_F(FrontLimits, ATricklingClientIsClosedAndHoldsUpNobody) {
    // With one loop, a loop held by a trickling client would also hold the normal request; each
    // header must be complete within 500 ms.
    auto server = start({"--header-timeout-ms", "500", "--loops", "1"});
    ASSERT_TRUE(server);
    const int port = server->port(0);

    // 200 clients that send their header a little at a time and never finish it.
    std::vector<std::unique_ptr<Socket>> trickling;
    // Each client sends a request line and Host but no blank line, so its header stays unfinished.
    for (int i = 0; i < 200; ++i) {
        trickling.push_back(std::make_unique<Socket>(port));
        ASSERT_TRUE(trickling.back()->connected());
        ASSERT_TRUE(trickling.back()->send("GET /newphase HTTP/1.1\r\nHost: x\r\n"));
    }
    // A second piece from each client shows that all 200 are still open and part-way through a
    // header when the normal request is made.
    for (auto& socket : trickling) ASSERT_TRUE(socket->send("X-Slow: 1\r\n"));
    EXPECT_NE(latestPeriod(port).find("200 OK"), std::string::npos)
        << "a normal request is answered while 200 clients trickle";

    // Each trickling client is closed once its header is overdue, however it goes on.
    Socket slow(port);
    // This client keeps sending one byte every 100 ms for up to 10 s, so it is never idle; only
    // the 500 ms header deadline can close it.
    ASSERT_TRUE(slow.send("GET /newphase HTTP/1.1\r\n"));
    bool closed = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!closed && Clock::now() < deadline) {
        slow.send("X");
        slow.readAll(closed, std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(closed) << "the header never completed and the connection stayed open";
    // The 200 earlier clients have been silent since before the slow client began, so their
    // headers are overdue as well.
    for (auto& socket : trickling) {
        socket->readAll(closed);
        EXPECT_TRUE(closed);
    }
}

TEST_F(FrontLimits, ConnectionsPastTheCeilingAreRefusedUntilOthersGo) {
    // A 60 s idle time-out keeps the held connections open for the whole test, so any refusal can
    // only come from the ceiling of 5.
    auto server = start({"--max-connections", "5", "--idle-timeout-ms", "60000"});
    ASSERT_TRUE(server);
    const int port = server->port(0);
    std::vector<std::unique_ptr<Socket>> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_unique<Socket>(port));
        ASSERT_TRUE(held.back()->connected());
    }
    // Each held connection has been accepted once it is answered.
    for (auto& socket : held) {
        ASSERT_TRUE(socket->send(get("/newphase")));
        ASSERT_NE(socket->reply().find("200 OK"), std::string::npos);
    }
    // The sixth connection is expected to be closed with no 200 reply while all five others are
    // held.
    Socket extra(port);
    extra.send(get("/newphase"));
    bool closed = false;
    const std::string refused = extra.readAll(closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(refused.find("200 OK"), std::string::npos) << refused;

    // Destroying the sockets closes them; the server notices at its own pace, so the check is
    // retried for up to 10 s.
    held.clear();
    std::string again;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (again.find("200 OK") == std::string::npos && Clock::now() < deadline) {
        again = latestPeriod(port);
    }
    EXPECT_NE(again.find("200 OK"), std::string::npos) << "answers again once they went";
}

TEST_F(FrontLimits, HeadersOverTheLimitsGetAnErrorReply) {
    // The two cases each trip one limit: the first has a 2048-byte field, past 1024 bytes; the
    // second has 21 fields counting Host, past 8, yet is only 325 bytes long (24 + 9 + 290 + 2),
    // so only the field count is exceeded.
    auto server = start({"--max-header-bytes", "1024", "--max-header-fields", "8"});
    ASSERT_TRUE(server);
    const int port = server->port(0);
    struct Case {
        const char* name;
        std::string extra;
    };
    std::string manyFields;
    for (int i = 0; i < 20; ++i) manyFields += "X-Field-" + std::to_string(i) + ": 1\r\n";
    const std::vector<Case> cases = {
        {"one long field", "X-Long: " + std::string(2048, 'a') + "\r\n"},
        {"many fields", manyFields},
    };
    for (const Case& c : cases) {
        Socket socket(port);
        ASSERT_TRUE(socket.send("GET /newphase HTTP/1.1\r\nHost: x\r\n" + c.extra + "\r\n"));
        // The first 12 bytes are the status line up to the code, so this checks for HTTP/1.1 with
        // status 431.
        EXPECT_EQ(socket.reply().substr(0, 12), "HTTP/1.1 431") << c.name;
    }
    EXPECT_NE(latestPeriod(port).find("200 OK"), std::string::npos);
}

TEST_F(FrontLimits, ATokenRequestOfTwentyDigitsIsRefused) {
    auto server = start({});
    ASSERT_TRUE(server);
    const int port = server->port(0);
    // Twenty nines do not fit in 64 bits, signed or unsigned; nineteen nines fit unsigned but are
    // above the signed maximum of 9223372036854775807. Both are expected to be refused.
    for (const std::string digits : {"99999999999999999999", "9999999999999999999"}) {
        Socket socket(port);
        const std::string body = "DATA=GETRAND?" + digits;
        ASSERT_TRUE(socket.send("POST /draw HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
        const std::string reply = socket.reply();
        // The refusal is an application answer: HTTP 200 with errcode "1002" in the body, not an
        // HTTP error status.
        EXPECT_NE(reply.find("200 OK"), std::string::npos) << reply;
        EXPECT_NE(reply.find(R"("errcode":"1002")"), std::string::npos) << reply;
    }
    EXPECT_NE(latestPeriod(port).find("200 OK"), std::string::npos);
}

// An offered update far bigger than what the body time-out lets a slow link carry at once.
class FrontWithABigOffer : public FrontLimits {
  protected:
    // 4 << 20 is 4,194,304 bytes.
    static constexpr std::size_t kBytes = 4 << 20;

    std::unique_ptr<ServerProcess> startOffering() {
        // The file name must match the path that askForTheUpdate requests.
        const std::string file = dir_.file("sscplan-1.50.bin");
        sscplan::testing::writeTestFile(file, std::string(kBytes, 'u'));
        sscplan::testing::writeTestFile(file + ".sig", "signature bytes");
        // 200 ms is far less than it takes to carry 4 MiB through the client's small window at the
        // pace the tests read it.
        return start({"--offer-version", "1.50", "--offer-file", file, "--body-timeout-ms", "200"});
    }

    // Asks for the update through a small receive window.
    static std::unique_ptr<Socket> askForTheUpdate(int port) {
        // A 16 << 10 = 16,384-byte receive buffer means the server can send only a little before
        // it must wait for the client to read.
        auto socket = std::make_unique<Socket>(port, 16 << 10);
        // Connection: close makes the server close after the body, which is what ends the read
        // loop.
        EXPECT_TRUE(socket->send(
            "GET /update/sscplan-1.50.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        return socket;
    }
};

TEST_F(FrontWithABigOffer, ASlowReaderGetsTheUpdateWhole) {
    auto server = startOffering();
    ASSERT_TRUE(server);
    auto socket = askForTheUpdate(server->port(0));
    // Some MB/s in slices: the whole takes far longer than the body time-out, each slice
    // far less.
    std::size_t received = 0;
    // Reads up to 64 KiB at a time, waiting up to 5 s for each slice and pausing 5 ms between
    // slices; an empty slice means nothing came in time or the server closed.
    for (bool closed = false; !closed;) {
        const std::string part = socket->readSome(64 << 10, closed, std::chrono::seconds(5));
        if (part.empty()) break;
        received += part.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Greater rather than equal, because received also counts the status line and headers ahead of
    // the 4,194,304-byte body.
    EXPECT_GT(received, kBytes) << "the update was cut before its end";
}

TEST_F(FrontWithABigOffer, AStalledReaderIsCutOff) {
    auto server = startOffering();
    ASSERT_TRUE(server);
    auto socket = askForTheUpdate(server->port(0));
    // The socket is not read for the whole second, so nothing drains the 16 KiB window.
    std::this_thread::sleep_for(std::chrono::seconds(1));  // five body time-outs
    bool closed = false;
    const std::string received = socket->readAll(closed);
    EXPECT_TRUE(closed);
    // Headers are counted too, so staying under kBytes means the body was cut short.
    EXPECT_LT(received.size(), kBytes) << "a reader that stalled got the whole update";
}

}  // namespace
}  // namespace sscplan::appserver
