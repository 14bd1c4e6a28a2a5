/*
 * Gives the end-to-end tests two ways to reach a running server plus a polling wait. DesktopClient
 * drives a server the way the desktop program does, through CloudClient over libcurl. RawClient
 * sends hand-made requests through cpp-httplib, and its call() makes two exchanges: it first posts
 * a GETRAND request to obtain a call token, then posts the named call carrying that token.
 * startServer and eventually turn a failed start or an unmet condition into a value the test can
 * assert on.
 */
#pragma once

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/cloud_client.h"
#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/posix/http_curl.h"
#include "tests/appserver/protocol_helpers.h"
#include "tests/appserver/server_process.h"

// What the tests of the running server share: the desktop program's client, hand-made
// requests, starting servers and waiting for a condition.

namespace sscplan::appserver::testing {

// Port 0 lets the system choose a free port for each listener, and startServer's default of two
// listeners matches this pair.
inline const std::vector<std::string> kTwoListeners = {"--listen", "127.0.0.1:0", "--listen",
                                                       "127.0.0.1:0"};

// Takes `a` by value and appends `b`, so with(kTwoListeners, {"--db", f}) yields a new six-element
// list and leaves kTwoListeners unchanged.
inline std::vector<std::string> with(std::vector<std::string> a,
                                     const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The desktop program's client over libcurl.
struct DesktopClient {
    CurlGlobal curl;
    // Uses the same 3 s and 8 s limits as RawClient below, so a stuck server fails a test instead
    // of hanging it.
    CurlTransport transport{
        HttpTimeouts{std::chrono::milliseconds(3000), std::chrono::milliseconds(8000)}};
    SystemClock clock;
    NoEventPump events;
    // Declared after transport, clock and events, so those members are already constructed when
    // the client is given references to them.
    CloudClient client{transport, clock, events};
};

// A hand-made exchange with one listener.
class RawClient {
  public:
    explicit RawClient(int port) : http_("127.0.0.1", port) {
        http_.set_connection_timeout(3);
        http_.set_read_timeout(8);
        http_.set_write_timeout(8);
    }
    nlohmann::json post(const std::string& path, const std::string& body) {
        auto res = http_.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        // A request that got no answer yields a null json rather than throwing, which is why
        // callers check is_object().
        return res ? replyJson(res->body) : nlohmann::json();
    }
    std::string callToken() {
        // The GETRAND request carries the current Unix time; when the reply has no "data" field,
        // decodeToken receives an empty string.
        const auto reply = post("/draw", "DATA=GETRAND?" + std::to_string(std::time(nullptr)));
        return protocol::decodeToken(reply.value("data", std::string()));
    }
    nlohmann::json call(const std::string& funname, const std::vector<std::string>& params) {
        return post("/draw", callBody(funname, params, callToken()));
    }
    // Returns httplib's Result as it is; it is empty when nothing answered, so callers test it
    // before reading status or body.
    httplib::Result get(const std::string& path) { return http_.Get(path.c_str()); }

  private:
    httplib::Client http_;
};

inline std::unique_ptr<ServerProcess> startServer(const std::vector<std::string>& args,
                                                  std::size_t listeners = 2) {
    std::string failure;
    auto server = ServerProcess::start(args, listeners, failure);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // the caller still asserts the pointer.
    EXPECT_TRUE(server) << failure;
    return server;
}

// Polls `done` every 50 ms until it holds or `limit` has passed.
template <typename Condition>
inline bool eventually(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    // The condition is tested before the deadline, so it is tried once more after each sleep and a
    // condition that already holds succeeds even with a zero limit.
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace sscplan::appserver::testing
