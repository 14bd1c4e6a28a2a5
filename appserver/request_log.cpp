#include "appserver/request_log.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace sscplan::appserver {
namespace {

// Bucket i holds latencies up to 2^(i/4) microseconds.
std::size_t bucketOf(std::int64_t us, std::size_t buckets) {
    if (us <= 1) return 0;
    const double index = std::ceil(4.0 * std::log2(static_cast<double>(us)));
    return std::min(static_cast<std::size_t>(index), buckets - 1);
}

std::string durationText(double us) {
    if (us < 1000) return std::to_string(static_cast<long long>(us)) + "us";
    if (us < 1e6) return std::to_string(static_cast<long long>(us / 1000)) + "ms";
    return std::to_string(static_cast<long long>(us / 1e6)) + "s";
}

void writeAll(int fd, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to log to; the server goes on regardless
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

RequestLog::RequestLog(RequestLogOptions options)
    : options_(options), periodStart_(std::chrono::steady_clock::now()) {
    writer_ = std::thread([this] { writerLoop(); });
}

RequestLog::~RequestLog() { stop(); }

void RequestLog::request(std::string_view function, std::string_view result, std::int64_t latencyUs,
                         std::string_view method, std::string_view path) {
    std::string key;
    key.reserve(function.size() + result.size() + 1);
    key.append(function).append(" ").append(result);
    std::lock_guard lock(mutex_);
    ++requests_;
    ++latency_[bucketOf(latencyUs, kBuckets)];
    const auto it = counts_.find(key);
    if (it != counts_.end()) {
        ++it->second;
    } else {
        counts_.emplace(key, 1);
    }
    if (options_.perRequest) {
        enqueue(key + " " + std::to_string(latencyUs) + "us " + std::string(method) + " " +
                std::string(path));
    }
}

void RequestLog::line(std::string text) {
    std::lock_guard lock(mutex_);
    enqueue(std::move(text));
}

void RequestLog::enqueue(std::string text) {
    if (queue_.size() >= options_.queuedLines) {
        ++dropped_;
        return;
    }
    queue_.push_back(std::move(text));
    wake_.notify_one();
}

std::uint64_t RequestLog::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::string RequestLog::summaryText() {
    const auto now = std::chrono::steady_clock::now();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_).count();
    std::string text =
        "summary: " + std::to_string(requests_) + " requests in " + std::to_string(seconds) + " s";
    const char* separator = ";";
    for (const auto& [key, count] : counts_) {
        text += separator;
        text += " " + key + " " + std::to_string(count);
        separator = ",";
    }
    if (requests_ > 0) {
        text += "; latency";
        std::uint64_t seen = 0;
        std::size_t bucket = 0;
        for (const auto& [name, share] : {std::pair{"p50", 0.50},
                                          {"p90", 0.90},
                                          {"p99", 0.99},
                                          {"p99.9", 0.999},
                                          {"max", 1.0}}) {
            const auto wanted = static_cast<std::uint64_t>(std::ceil(share * requests_));
            while (bucket + 1 < kBuckets && seen + latency_[bucket] < wanted) {
                seen += latency_[bucket++];
            }
            text += std::string(" ") + name + " " + durationText(std::exp2(bucket / 4.0));
        }
    }
    text += "; " + std::to_string(dropped_ - droppedReported_) + " log lines dropped";
    droppedReported_ = dropped_;
    counts_.clear();
    latency_.fill(0);
    requests_ = 0;
    periodStart_ = now;
    return text;
}

void RequestLog::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !writer_.joinable()) return;
        stopping_ = true;
        wake_.notify_one();
    }
    writer_.join();
}

void RequestLog::writerLoop() {
    std::unique_lock lock(mutex_);
    auto nextSummary = std::chrono::steady_clock::now() + options_.summaryEvery;
    for (;;) {
        wake_.wait_until(lock, nextSummary, [this] { return stopping_ || !queue_.empty(); });
        const bool due = std::chrono::steady_clock::now() >= nextSummary;
        if ((due || stopping_) && (requests_ > 0 || dropped_ > droppedReported_)) {
            // The summary is written even when the queue is full: it is the line that
            // tells what was dropped.
            queue_.push_back(summaryText());
        }
        if (due) nextSummary = std::chrono::steady_clock::now() + options_.summaryEvery;
        std::string batch;
        while (!queue_.empty() && batch.size() < 64 * 1024) {
            batch += "ssc-server: " + queue_.front() + "\n";
            queue_.pop_front();
        }
        if (!batch.empty()) {
            lock.unlock();
            writeAll(options_.fd, batch);
            lock.lock();
            continue;
        }
        if (stopping_) return;
    }
}

}  // namespace sscplan::appserver
