#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The counters an operator scrapes, kept without a lock on the request path: every count
// is an atomic added to with relaxed order, and a (function, errcode) pair finds its
// counter in a fixed table it enters once, by compare-and-swap. The document is written
// in the Prometheus text exposition format, version 0.0.4.

namespace sscplan::appserver {

// The instance's state at the moment of a scrape, read from the engine, the log, the
// store and the keeper.
struct InstanceReadings {
    std::uint64_t openConnections = 0;
    std::uint64_t refusedAtCeiling = 0;
    std::uint64_t logLinesDropped = 0;
    bool drawer = false;
    bool storeReachable = false;
    std::uint64_t storeReconnects = 0;
    std::int64_t snapshotAgeSeconds = 0;
    std::int64_t drawOverdueSeconds = 0;
    bool canServe = false;
};

class ServerMetrics {
  public:
    // Upper bounds of the latency histogram, in microseconds.
    static constexpr std::array<std::int64_t, 12> kLatencyBoundsUs = {
        250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 1000000, 5000000};
    // Distinct (function, errcode) pairs counted apart; the rest share one "other" counter.
    static constexpr std::size_t kPairs = 256;

    ServerMetrics() = default;
    ~ServerMetrics();
    ServerMetrics(const ServerMetrics&) = delete;
    ServerMetrics& operator=(const ServerMetrics&) = delete;

    // One answered request; `latencyUs` from its header to its reply.
    void request(std::string_view function, std::string_view result, std::int64_t latencyUs);

    // The whole document: the request counters and `readings`.
    std::string exposition(const InstanceReadings& readings) const;

  private:
    struct Pair {
        std::atomic<const std::string*> key{nullptr};  // "function\0errcode", never changed
        std::atomic<std::uint64_t> count{0};
    };
    std::atomic<std::uint64_t>& counterOf(std::string_view function, std::string_view result);

    std::array<Pair, kPairs> pairs_;
    std::atomic<std::uint64_t> otherPairs_{0};
    std::array<std::atomic<std::uint64_t>, kLatencyBoundsUs.size() + 1> latency_{};  // last: +Inf
    std::atomic<std::uint64_t> latencySumUs_{0};
};

}  // namespace sscplan::appserver
