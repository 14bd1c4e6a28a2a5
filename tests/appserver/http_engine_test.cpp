// The HTTP engine in-process, over a router of test routes: work marked blocking runs off
// the event loop, within its bounded wait, and stop is bounded however long it runs; a
// request whose framing or header the engine cannot trust gets one refusal and the close.

#include "appserver/http_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "appserver/request_log.h"
#include "tests/appserver/raw_socket.h"

namespace sscplan::appserver {
namespace {

using testing::get;
using testing::Socket;
using Clock = std::chrono::steady_clock;

HttpReply text(std::string body) {
    HttpReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(body);
    reply.result = "200";
    return reply;
}

// Starts `engine` on a free loopback port; the port, 0 when it cannot listen.
int listenAndStart(HttpEngine& engine) {
    std::string bound;
    std::string error;
    if (!engine.listen("127.0.0.1", 0, bound, error)) {
        ADD_FAILURE() << error;
        return 0;
    }
    engine.start();
    return std::stoi(bound.substr(bound.rfind(':') + 1));
}

// One event loop, so that anything run on it would hold up every other request; the
// route /slow reads a "store" that answers only when the test releases it.
class EngineWithASlowStore : public ::testing::Test {
  protected:
    void start(std::chrono::milliseconds wait) {
        router_.get("/newphase", [](const HttpRequest&) { return text("20261211-023"); });
        router_.get("/slow", [this](const HttpRequest&) {
            HttpReply reply;
            reply.blocking = [this] {
                ++readsStarted_;
                released_.wait_for(std::chrono::seconds(20));
                ++readsReturned_;
                return text("read");
            };
            reply.timedOut = [] {
                HttpReply busy;
                busy.status = 503;
                return busy;
            };
            return reply;
        });
        EngineLimits limits;
        limits.loops = 1;
        limits.blockingWait = wait;
        engine_ = std::make_unique<HttpEngine>(router_, log_, limits);
        port_ = listenAndStart(*engine_);
    }
    void TearDown() override {
        release_.set_value();
        if (engine_) engine_->stop();
        // A read that stop left running still uses this fixture until it returns.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (readsReturned_ < readsStarted_ && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    HttpRouter router_;
    RequestLog log_{RequestLogOptions{}};
    std::promise<void> release_;
    std::shared_future<void> released_{release_.get_future().share()};
    std::unique_ptr<HttpEngine> engine_;
    int port_ = 0;
    std::atomic<int> readsStarted_{0};
    std::atomic<int> readsReturned_{0};
};

TEST_F(EngineWithASlowStore, ASlowReadHoldsUpNoOtherRequest) {
    start(std::chrono::seconds(20));
    Socket slow(port_);
    ASSERT_TRUE(slow.send(get("/slow")));
    auto slowReply = std::async(std::launch::async, [&] { return slow.reply(); });

    Socket quick(port_);
    ASSERT_TRUE(quick.send(get("/newphase")));
    EXPECT_NE(quick.reply().find("20261211-023"), std::string::npos);
    EXPECT_EQ(slowReply.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the slow read was answered before it was released";
    release_.set_value();
    release_ = std::promise<void>();
    EXPECT_NE(slowReply.get().find("read"), std::string::npos);
}

TEST_F(EngineWithASlowStore, AReadOverItsWaitGetsTheBusyReply) {
    start(std::chrono::milliseconds(100));
    Socket slow(port_);
    ASSERT_TRUE(slow.send(get("/slow")));
    EXPECT_EQ(slow.reply().substr(0, 12), "HTTP/1.1 503");
    Socket quick(port_);
    ASSERT_TRUE(quick.send(get("/newphase")));
    EXPECT_NE(quick.reply().find("20261211-023"), std::string::npos);
}

// Both workers hang in a read and more reads wait behind them, each request allowed to
// wait long: stop still returns, and the reads that waited are never begun but answered.
TEST_F(EngineWithASlowStore, StopIsBoundedWhileReadsHang) {
    start(std::chrono::seconds(20));
    std::vector<std::unique_ptr<Socket>> clients;
    for (int i = 0; i < 12; ++i) {
        clients.push_back(std::make_unique<Socket>(port_));
        ASSERT_TRUE(clients.back()->send(get("/slow")));
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (readsStarted_ < 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(readsStarted_, 2) << "two workers, each in a read";

    auto stopped = std::async(std::launch::async,
                              [this] { return engine_->stop(std::chrono::milliseconds(300)); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "stop waited for reads that hang";
    EXPECT_FALSE(stopped.get()) << "stop said every read had ended";
    EXPECT_EQ(readsStarted_, 2) << "a read that had not started was begun after stop";
    int busy = 0;
    for (auto& client : clients) {
        busy += client->reply(std::chrono::milliseconds(500)).starts_with("HTTP/1.1 503") ? 1 : 0;
    }
    EXPECT_EQ(busy, 10) << "each read dropped at stop gets the busy reply";
}

// One event loop; /echo answers a POST with its body, /newphase is what a request hidden
// in a body would ask for.
class EngineFraming : public ::testing::Test {
  protected:
    void SetUp() override {
        router_.get("/newphase", [](const HttpRequest&) { return text("20261211-023"); });
        router_.post("/echo", [](const HttpRequest& r) { return text("echo:" + r.body); });
        EngineLimits limits;
        limits.loops = 1;
        engine_ = std::make_unique<HttpEngine>(router_, log_, limits);
        port_ = listenAndStart(*engine_);
    }

    // Everything the server sends for `request` until it closes, and whether it closed.
    std::string exchange(const std::string& request, bool& closed) {
        Socket socket(port_);
        if (!socket.send(request)) return {};
        return socket.readAll(closed, std::chrono::seconds(5));
    }

    HttpRouter router_;
    RequestLog log_{RequestLogOptions{}};
    std::unique_ptr<HttpEngine> engine_;
    int port_ = 0;
};

// The status code of the first reply; "none" when nothing came.
std::string firstStatus(const std::string& received) {
    return received.size() >= 12 ? received.substr(9, 3) : "none";
}

std::size_t replies(const std::string& received) {
    std::size_t count = 0;
    for (std::size_t at = received.find("HTTP/1."); at != std::string::npos;
         at = received.find("HTTP/1.", at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(EngineFraming, AnUntrustedHeaderGetsOneRefusalAndTheClose) {
    const std::string hidden = "GET /newphase HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string post = "POST /echo HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"a coding that is not chunked", post + "Transfer-Encoding: xchunked\r\n\r\n" + hidden,
         "400"},
        {"identity", post + "Transfer-Encoding: identity\r\n\r\n" + hidden, "400"},
        {"chunked twice", post + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n" + hidden,
         "400"},
        {"chunked not last", post + "Transfer-Encoding: chunked, gzip\r\n\r\n" + hidden, "400"},
        {"chunked not last, in two fields",
         post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n" + hidden, "400"},
        {"an empty coding list", post + "Transfer-Encoding: ,\r\n\r\n" + hidden, "400"},
        {"a length beside a coding that is not chunked",
         post + "Content-Length: 0\r\nTransfer-Encoding: xchunked\r\n\r\n" + hidden, "400"},
        {"a coding in HTTP/1.0",
         "POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden, "400"},
        {"a coding not decoded here",
         post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + hidden, "501"},
        {"a chunk size past 64 bits",
         post + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\nab\r\n0\r\n\r\n" + hidden,
         "400"},
        {"no Host in HTTP/1.1", "GET /newphase HTTP/1.1\r\n\r\n" + hidden, "400"},
        {"two Host fields", "GET /newphase HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + hidden, "400"},
        {"a target over the header limit",
         "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "414"},
        {"a header over the limit",
         "GET /newphase HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n",
         "431"},
    };
    for (const Case& c : cases) {
        bool closed = false;
        const std::string received = exchange(c.request, closed);
        EXPECT_EQ(firstStatus(received), c.status) << c.name << ":\n" << received;
        EXPECT_EQ(replies(received), 1u) << c.name << ":\n" << received;
        EXPECT_TRUE(closed) << c.name;
    }
}

TEST_F(EngineFraming, SoundRequestsAreAnswered) {
    struct Case {
        const char* name;
        std::string request;
        const char* answer;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.0 without Host", "GET /newphase HTTP/1.0\r\n\r\n", "20261211-023"},
        {"a chunked body",
         "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: "
         "close\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n",
         "echo:abcde"},
        {"chunked in any case, with spaces",
         "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding:  Chunked \r\nConnection: "
         "close\r\n\r\n1\r\nz\r\n0\r\n\r\n",
         "echo:z"},
    };
    for (const Case& c : cases) {
        bool closed = false;
        const std::string received = exchange(c.request, closed);
        EXPECT_EQ(firstStatus(received), "200") << c.name << ":\n" << received;
        EXPECT_NE(received.find(c.answer), std::string::npos) << c.name << ":\n" << received;
    }
}

}  // namespace
}  // namespace sscplan::appserver
