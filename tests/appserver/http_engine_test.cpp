// The HTTP engine in-process, over a router of test routes: work marked blocking runs off
// the event loop, within its bounded wait.

#include "appserver/http_engine.h"

#include <gtest/gtest.h>

#include <future>

#include "appserver/request_log.h"
#include "tests/appserver/raw_socket.h"

namespace sscplan::appserver {
namespace {

using testing::get;
using testing::Socket;

HttpReply text(std::string body) {
    HttpReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(body);
    reply.result = "200";
    return reply;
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
                released_.wait_for(std::chrono::seconds(20));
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
        std::string bound;
        std::string error;
        ASSERT_TRUE(engine_->listen("127.0.0.1", 0, bound, error)) << error;
        port_ = std::stoi(bound.substr(bound.rfind(':') + 1));
        engine_->start();
    }
    void TearDown() override {
        release_.set_value();
        if (engine_) engine_->stop();
    }

    HttpRouter router_;
    RequestLog log_{RequestLogOptions{}};
    std::promise<void> release_;
    std::shared_future<void> released_{release_.get_future().share()};
    std::unique_ptr<HttpEngine> engine_;
    int port_ = 0;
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

}  // namespace
}  // namespace sscplan::appserver
