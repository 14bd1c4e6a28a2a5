#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sscplan::testing {

// A loopback HTTP server that keeps each request's raw bytes exactly as they arrived (the
// header order included) and answers with bytes the test gives. Each connection is served on
// a thread of its own, so a connection held open does not keep the next one waiting; every
// connection is closed after its answer. Runs on POSIX sockets and on winsock.
class RawHttpServer {
  public:
    // Gets the raw request, returns the raw response bytes; nullopt keeps the connection
    // open without answering until the client gives up (or the server stops). Called from
    // the connection's own thread, so concurrently when connections overlap.
    using Responder = std::function<std::optional<std::string>(const std::string& request)>;

    // `address`: the IPv4 loopback address to listen on.
    explicit RawHttpServer(Responder responder, const std::string& address = "127.0.0.1");
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // From now on answers go out one byte at a time with `gap` between bytes, as from a
    // server that trickles (zero: at once, the default).
    void setByteGap(std::chrono::milliseconds gap) { byteGapMs_ = static_cast<int>(gap.count()); }

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const;
    // In the order the requests were complete.
    std::vector<std::string> requests() const;

    // A complete response with the given status line tail, extra header lines and body.
    static std::string response(const std::string& status, const std::string& body,
                                const std::string& extraHeaders = "");

    // The native socket, held in an integer wide enough for a POSIX descriptor and a winsock
    // handle alike, so that no platform header shows here.
    using Socket = std::uintptr_t;

  private:
    void serve();
    void handle(Socket connection);

    Responder responder_;
    std::string address_;
    Socket listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> byteGapMs_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread thread_;
};

// A loopback port on which nothing listens (bound once, then released).
int closedLoopbackPort();

}  // namespace sscplan::testing
