/*
 * Counts each answered request in a tally of the calling thread and queues per-request and other
 * lines under mutex_, dropping and counting any past the queue's size. The writer thread that the
 * constructor starts waits for lines or for the summary time, then takes whole queued lines in
 * batches of at most kLongestLogLine bytes and writes them with the lock released. Each summary
 * merges and resets every tally and reads latency percentiles from log-scale buckets. stop() sets
 * the grace deadline, queues a last summary and joins the writer; lines that come after the writer
 * has ended are only counted.
 */
#include "appserver/request_log.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

namespace sscplan::appserver {
namespace {

// Bucket i holds latencies up to 2^(i/4) microseconds.
std::size_t bucketOf(std::int64_t us, std::size_t buckets) {
    // Example: 1000 us gives log2 = 9.97, times 4 is 39.9, rounded up to bucket 40, whose bound is
    // 2^10 = 1024 us. Latencies beyond the last bucket are clamped into it.
    if (us <= 1) return 0;
    const double index = std::ceil(4.0 * std::log2(static_cast<double>(us)));
    return std::min(static_cast<std::size_t>(index), buckets - 1);
}

// Truncates rather than rounds: 1024 us gives "1ms" and 1500000 us gives "1s".
std::string durationText(double us) {
    if (us < 1000) return std::to_string(static_cast<long long>(us)) + "us";
    if (us < 1e6) return std::to_string(static_cast<long long>(us / 1000)) + "ms";
    return std::to_string(static_cast<long long>(us / 1e6)) + "s";
}

// Starts at 1 so that the zeroed cache of a thread that has not logged yet matches no log.
std::atomic<std::uint64_t> nextLogId{1};

// How long the writer waits for the log at a time before it looks whether the stop's
// grace has run out.
constexpr int kWaitStepMs = 100;

// POSIX makes a write of up to PIPE_BUF bytes to a pipe atomic, so a batch never interleaves with
// another process's output.
static_assert(kLongestLogLine <= PIPE_BUF, "a line goes into a pipe in one write");

}  // namespace

RequestLog::RequestLog(RequestLogOptions options)
    : options_(options), id_(nextLogId++), periodStart_(std::chrono::steady_clock::now()) {
    writer_ = std::thread([this] { writerLoop(); });
}

RequestLog::~RequestLog() { stop(); }

// A thread's first request to this log registers a new Tally in tallies_ and caches a pointer to
// it. Tallies are never removed, so the pointer stays valid as long as the log lives.
RequestLog::Tally& RequestLog::tallyOfThisThread() {
    thread_local struct {
        std::uint64_t log = 0;
        Tally* tally = nullptr;
    } mine;
    if (mine.log != id_) {
        std::lock_guard lock(mutex_);
        tallies_.push_back(std::make_unique<Tally>());
        mine.log = id_;
        mine.tally = tallies_.back().get();
    }
    return *mine.tally;
}

void RequestLog::request(std::string_view function, std::string_view result, std::int64_t latencyUs,
                         std::string_view method, std::string_view path) {
    Tally& tally = tallyOfThisThread();
    {
        std::lock_guard lock(tally.mutex);
        ++tally.requests;
        ++tally.latency[bucketOf(latencyUs, kBuckets)];
        // Matches "function result" without building the key. Example: function "get" and result
        // "ok" need a key of length 6 with a space at index 3, so "get ok" matches but "getok"
        // does not.
        auto it = tally.counts.begin();
        for (; it != tally.counts.end(); ++it) {
            const std::string_view key = it->first;
            if (key.size() == function.size() + 1 + result.size() && key.starts_with(function) &&
                key.ends_with(result) && key[function.size()] == ' ') {
                break;
            }
        }
        if (it != tally.counts.end()) {
            ++it->second;
        } else {
            tally.counts.emplace_back(std::string(function) + " " + std::string(result), 1);
        }
    }
    if (options_.perRequest) {
        std::string text(function);
        text.append(" ").append(result).append(" ").append(std::to_string(latencyUs));
        text.append("us ").append(method).append(" ").append(path);
        std::lock_guard lock(mutex_);
        enqueue(std::move(text));
    }
}

void RequestLog::line(std::string text) {
    std::lock_guard lock(mutex_);
    enqueue(std::move(text));
}

void RequestLog::enqueue(std::string text) {
    // The queue's limit is a count of lines, not bytes.
    if (writerEnded_ || queue_.size() >= options_.queuedLines) {
        ++dropped_;
        return;
    }
    queue_.push_back(logLineText(text));
    wake_.notify_one();
}

std::uint64_t RequestLog::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

// Keys are merged into a std::map, so the summary lists them sorted.
std::optional<std::string> RequestLog::summaryText() {
    std::map<std::string, std::uint64_t> counts;
    std::array<std::uint64_t, kBuckets> latency{};
    std::uint64_t requests = 0;
    for (const auto& tally : tallies_) {
        std::lock_guard lock(tally->mutex);
        for (const auto& [key, count] : tally->counts) counts[key] += count;
        for (std::size_t i = 0; i < kBuckets; ++i) latency[i] += tally->latency[i];
        requests += tally->requests;
        tally->counts.clear();
        tally->latency.fill(0);
        tally->requests = 0;
    }
    const auto now = std::chrono::steady_clock::now();
    // periodStart_ still moves on, so the next summary's seconds cover only its own period.
    if (requests == 0 && dropped_ == droppedReported_) {
        periodStart_ = now;
        return std::nullopt;  // a quiet minute
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_).count();
    std::string text =
        "summary: " + std::to_string(requests) + " requests in " + std::to_string(seconds) + " s";
    const char* separator = ";";
    for (const auto& [key, count] : counts) {
        text += separator;
        text += " " + key + " " + std::to_string(count);
        separator = ",";
    }
    if (requests > 0) {
        text += "; latency";
        std::uint64_t seen = 0;
        std::size_t bucket = 0;
        for (const auto& [name, share] : {std::pair{"p50", 0.50},
                                          {"p90", 0.90},
                                          {"p99", 0.99},
                                          {"p99.9", 0.999},
                                          {"max", 1.0}}) {
            // Walks the buckets upward until their running sum reaches ceil(share × requests),
            // then reports that bucket's bound. bucket carries over, because the shares only rise.
            // Example: 10 requests, 6 in bucket 40 and 4 in bucket 44. p50 wants 5 and stops at
            // 40, giving "1ms". p90 wants 9, passes 40 with seen = 6 and stops at 44 (2048 us),
            // giving "2ms".
            const auto wanted =
                static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(requests)));
            while (bucket + 1 < kBuckets && seen + latency[bucket] < wanted) {
                seen += latency[bucket++];
            }
            text += std::string(" ") + name + " " + durationText(std::exp2(bucket / 4.0));
        }
    }
    text += "; " + std::to_string(dropped_ - droppedReported_) + " log lines dropped";
    droppedReported_ = dropped_;
    periodStart_ = now;
    return text;
}

void RequestLog::stop() {
    {
        std::lock_guard lock(mutex_);
        // A second stop, including the one in the destructor, returns at once.
        if (stopping_ || !writer_.joinable()) return;
        stopping_ = true;
        // Set before the wake, because writeOut reads it without the lock. Until now it is
        // time_point::max(), so before the stop a stalled log is waited on without end.
        giveUpAt_ = std::chrono::steady_clock::now() + options_.stopGrace;
        // The last summary, even when the queue is full: it tells what was dropped.
        if (auto summary = summaryText()) queue_.push_back(logLineText(*summary));
        wake_.notify_one();
    }
    writer_.join();
}

// Polls in 100 ms steps and resumes after a partial write. EINTR and EAGAIN are retried, and the
// deadline is checked only when a poll brings nothing ready.
bool RequestLog::writeOut(std::string_view lines) {
    while (!lines.empty()) {
        pollfd ready{options_.fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, kWaitStepMs);
        if (polled < 0 && errno != EINTR) return false;
        if (polled > 0) {
            // Room for a page: a write of whole lines up to that size goes in at once.
            const ssize_t n = ::write(options_.fd, lines.data(), lines.size());
            if (n > 0) {
                lines.remove_prefix(static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                return false;  // the log is gone
            }
        } else if (std::chrono::steady_clock::now() >= giveUpAt_.load()) {
            return false;
        }
    }
    return true;
}

void RequestLog::writerLoop() {
    std::unique_lock lock(mutex_);
    auto nextSummary = std::chrono::steady_clock::now() + options_.summaryEvery;
    for (;;) {
        // Wakes on the stop, on a queued line, or when the summary is due.
        wake_.wait_until(lock, nextSummary, [this] { return stopping_ || !queue_.empty(); });
        if (!stopping_ && std::chrono::steady_clock::now() >= nextSummary) {
            // The summary is written even when the queue is full: it is the line that
            // tells what was dropped.
            if (auto summary = summaryText()) queue_.push_back(logLineText(*summary));
            nextSummary = std::chrono::steady_clock::now() + options_.summaryEvery;
        }
        std::string batch;
        std::uint64_t lines = 0;
        while (!queue_.empty() && batch.size() + queue_.front().size() <= kLongestLogLine) {
            batch += queue_.front();
            queue_.pop_front();
            ++lines;
        }
        if (!batch.empty()) {
            // Released during the write so that request threads can keep queueing while the log is
            // slow.
            lock.unlock();
            const bool written = writeOut(batch);
            lock.lock();
            // A failed batch is counted as dropped. Before the grace runs out the loop goes on, so
            // a later batch can still be written.
            if (!written) dropped_ += lines;
            if (!written && std::chrono::steady_clock::now() >= giveUpAt_.load()) {
                dropped_ += queue_.size();  // the stop's grace is over
                queue_.clear();
                writerEnded_ = true;
                return;
            }
            continue;
        }
        // Reached only once the queue is empty, so the stop drains every queued line it can within
        // the grace.
        if (stopping_) {
            writerEnded_ = true;
            return;
        }
    }
}

}  // namespace sscplan::appserver
