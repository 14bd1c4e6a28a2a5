#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "appserver/log_line.h"

// The server's log as a service wants it. By default: errors, start and stop, and one
// summary line a minute (requests by function and errcode, latency percentiles); a line
// per request only when asked for. Lines are queued and written by a thread of their
// own, so a slow or full log pipe never stalls a request: past the queue's size a line is
// dropped and counted, and the next summary says how many. The writer itself waits on the
// log only with a time-out, so that a stalled pipe cannot hold up the stop either: at the
// stop the queue has `stopGrace` to be written, and what is left then is dropped.
// While a server runs, its log also takes every logLine (see LogLinesTo).

namespace sscplan::appserver {

struct RequestLogOptions {
    bool perRequest = false;
    std::size_t queuedLines = 4096;
    std::chrono::milliseconds summaryEvery{60000};
    int fd = 2;  // where the lines go
    std::chrono::milliseconds stopGrace{3000};
};

class RequestLog final : public LineSink {
  public:
    explicit RequestLog(RequestLogOptions options);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // One answered request; `latencyUs` from its header to its reply.
    void request(std::string_view function, std::string_view result, std::int64_t latencyUs,
                 std::string_view method, std::string_view path);
    // A line that is always written (start, stop, errors), queued like the others.
    void line(std::string text) override;

    // Writes the summary of what is left and every queued line (within stopGrace), then
    // ends the writer. Lines given later are dropped.
    void stop();

    std::uint64_t dropped() const;

  private:
    static constexpr std::size_t kBuckets = 128;  // 4 per doubling of the latency

    // The counts of the requests one thread answered: each request thread has its own,
    // so that counting never waits for another thread.
    struct Tally {
        std::mutex mutex;
        std::vector<std::pair<std::string, std::uint64_t>> counts;  // "function errcode"
        std::array<std::uint64_t, kBuckets> latency{};
        std::uint64_t requests = 0;
    };
    Tally& tallyOfThisThread();

    void enqueue(std::string text);  // caller holds mutex_
    // Writes whole lines of at most kLongestLogLine bytes, waiting for the log only while
    // the stop's grace lasts; false when they were not written.
    bool writeOut(std::string_view lines);
    // The summary since the last one, none when nothing happened; resets the counts.
    // Caller holds mutex_.
    std::optional<std::string> summaryText();
    void writerLoop();

    const RequestLogOptions options_;
    const std::uint64_t id_;  // tells the logs apart in the threads' caches
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    bool writerEnded_ = false;
    // When the writer gives up on a stalled log; far off until the stop.
    std::atomic<std::chrono::steady_clock::time_point> giveUpAt_{
        std::chrono::steady_clock::time_point::max()};
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedReported_ = 0;
    std::vector<std::unique_ptr<Tally>> tallies_;  // under mutex_
    std::chrono::steady_clock::time_point periodStart_;
    std::thread writer_;
};

}  // namespace sscplan::appserver
