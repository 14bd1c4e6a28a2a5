#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appserver/http_router.h"

// The HTTP engine under the routes: a few event loops (one per core by default), each
// accepting on every listening port and carrying its connections itself, no thread per
// connection. Work a route marks as blocking runs on a small worker pool. Every wait is
// bounded by a limit of EngineLimits.

namespace sscplan::appserver {

class RequestLog;
class ServerMetrics;

struct EngineLimits {
    unsigned loops = 0;                             // 0: one per core
    std::chrono::milliseconds headerTimeout{5000};  // from a request's first byte
    // For a request's whole body; a reply's sending may stall no longer than this (a slow
    // reader that keeps taking it gets it whole).
    std::chrono::milliseconds bodyTimeout{10000};
    std::chrono::milliseconds idleTimeout{10000};  // a connection between requests
    std::size_t maxConnections = 20000;
    std::size_t maxHeaderBytes = 8192;
    std::size_t maxHeaderFields = 64;
    std::size_t maxBodyBytes = 64 * 1024;  // kept for the handler; more is dropped
    std::size_t drainBodyBytes = 1 << 20;  // read and dropped, so the client sees the reply
    unsigned blockingThreads = 2;
    std::size_t blockingQueue = 64;  // blocking work waiting or running; past it, refused
    std::chrono::milliseconds blockingWait{3000};
};

class HttpEngine {
  public:
    // `router` and `log` must outlive the engine.
    HttpEngine(const HttpRouter& router, RequestLog& log, EngineLimits limits);
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // Binds `host`:`port` (port 0: a free one); `bound` is then "HOST:PORT" with the port
    // actually bound. Connections are accepted once start() has run.
    bool listen(const std::string& host, int port, std::string& bound, std::string& error);
    void start();
    // Stops accepting, closes the connections that wait for a request, lets the requests
    // in flight finish and waits for the loops to end, all within `limit`. Blocking work
    // not yet started is dropped (its request gets the busy reply); work still running at
    // the limit is left to end on its own thread. False then: what that work reads must
    // outlive it, so the caller ends the process rather than tear those objects down.
    bool stop(std::chrono::milliseconds limit = std::chrono::seconds(10));

    const EngineLimits& limits() const { return limits_; }

    // Counts every answered request into `metrics` too (before start(); it must outlive
    // the engine).
    void countInto(ServerMetrics& metrics);
    // Leaves the answered requests out of the request log and its summary (before start()):
    // the operator's checks are not the public's requests.
    void keepRequestsOutOfLog();
    std::uint64_t openConnections() const;
    std::uint64_t refusedAtCeiling() const;

  private:
    struct Loop;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    EngineLimits limits_;
};

// Raises the open-files limit so that `connections` sockets fit; returns how many
// connections the limit reached allows (fewer when the hard limit is lower).
std::size_t raiseOpenFilesFor(std::size_t connections);

}  // namespace sscplan::appserver
