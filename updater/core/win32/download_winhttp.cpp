/*
 * Fetches a file through one WinHttpExchange, reading pieces until an empty one marks the end and
 * feeding each to a DownloadCollector for the cap and progress. The slow-speed rule is kept here
 * by the loop rather than by the transport.
 */
#include "updater/core/win32/download_winhttp.h"

#include <optional>

#include "platform/win32/winhttp_exchange.h"

namespace sscplan {

using win32::WinHttpExchange;

DownloadResult WinHttpDownloader::download(const std::string& url, const DownloadLimits& limits,
                                           const DownloadProgress& progress) {
    DownloadCollector collector(limits.maxBytes, progress);
    const auto start = WinHttpExchange::Clock::now();
    // The total time is a deadline counted from start, shared by connecting, sending and every
    // read.
    WinHttpExchange exchange(url, L"GET", limits.connect, start + limits.total);
    if (!exchange.ok() || !exchange.addHeaders({})) {
        return collector.finish(DownloadStatus::kFailed, 0);
    }
    if (!exchange.send({})) {
        return collector.finish(
            exchange.timedOut() ? DownloadStatus::kTimedOut : DownloadStatus::kNoAnswer, 0);
    }
    const long httpStatus = exchange.status();
    const std::optional<std::uint64_t> announced = exchange.contentLength();
    const std::uint64_t total = announced.value_or(0);
    // The announced total (0 when none) is checked against the cap before any body byte is read.
    if (!collector.progressed(0, total)) return collector.finish(DownloadStatus::kTooLarge, 0);

    // The transfer ends when fewer than lowSpeedBytesPerSecond arrive on average over a
    // window of lowSpeedTime; a read that waits a whole such time for nothing ends it too.
    const auto lowSpeedBytes = static_cast<std::uint64_t>(limits.lowSpeedBytesPerSecond) *
                               static_cast<std::uint64_t>(limits.lowSpeedTime.count());
    // The first window opens at the request's start, so connecting and sending count toward it;
    // with the defaults each window must bring 1024 × 15 = 15360 bytes.
    auto windowStart = start;
    std::size_t windowFrom = 0;
    for (;;) {
        const std::optional<std::string> piece =
            exchange.read(WinHttpExchange::Clock::now() + limits.lowSpeedTime);
        if (!piece) {
            return collector.finish(
                exchange.timedOut() ? DownloadStatus::kTimedOut : DownloadStatus::kTruncated,
                httpStatus);
        }
        if (piece->empty()) break;
        if (!collector.append(piece->data(), piece->size()) ||
            !collector.progressed(collector.received(), total)) {
            return collector.finish(DownloadStatus::kTooLarge, httpStatus);
        }
        const auto now = WinHttpExchange::Clock::now();
        // Checked only after a piece arrives: if 15 s have passed with 10000 bytes since
        // windowFrom, the transfer ends as timed out; with 20000 a new window starts here.
        if (now - windowStart >= limits.lowSpeedTime) {
            if (collector.received() - windowFrom < lowSpeedBytes) {
                return collector.finish(DownloadStatus::kTimedOut, httpStatus);
            }
            windowStart = now;
            windowFrom = collector.received();
        }
    }
    // WinHTTP ends a body the server cut short like a whole one.
    if (announced && collector.received() != *announced) {
        return collector.finish(DownloadStatus::kTruncated, httpStatus);
    }
    // Only a body of exactly the announced length, or one with no length announced, is reported as
    // complete.
    return collector.finish(DownloadStatus::kOk, httpStatus);
}

std::unique_ptr<Downloader> makeNativeDownloader() { return std::make_unique<WinHttpDownloader>(); }

}  // namespace sscplan
