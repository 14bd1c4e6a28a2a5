#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sscplan {

// Bounds of one download: a server that does not answer, stalls or sends too much ends it.
struct DownloadLimits {
    std::chrono::milliseconds connect{3000};
    // The transfer ends when it runs slower than this many bytes per second for
    // lowSpeedTime.
    long lowSpeedBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{15};
    std::chrono::seconds total{600};
    std::size_t maxBytes = 0;
};

enum class DownloadStatus {
    kOk,
    kNoAnswer,    // no connection, or the server closed it before any response
    kHttpStatus,  // the server answered with a status other than 200
    kTruncated,   // the body ended before the length the server announced
    kTooLarge,    // more than maxBytes announced or received
    kTimedOut,    // the total time ran out or the transfer stalled
    kFailed,      // anything else (bad address, ...)
};

struct DownloadResult {
    DownloadStatus status = DownloadStatus::kFailed;
    long httpStatus = 0;  // 0 when the server gave none
    std::string body;     // the whole body when status is kOk; undefined otherwise
};

// Bytes received so far and the total announced (0 when not announced).
using DownloadProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// Fetches a whole file by GET.
class Downloader {
  public:
    virtual ~Downloader() = default;
    virtual DownloadResult download(const std::string& url, const DownloadLimits& limits,
                                    const DownloadProgress& progress) = 0;
};

// The platform's own downloader: libcurl on Linux, WinHTTP on Windows. http and https
// addresses only, no redirects followed, the user's proxy as the HTTP transport takes it.
std::unique_ptr<Downloader> makeNativeDownloader();

// What every downloader shares: the body kept under the size cap, progress reported, and
// the outcome told the same way.
class DownloadCollector {
  public:
    DownloadCollector(std::size_t maxBytes, const DownloadProgress& progress);

    // Bytes received so far and the total announced (0: none); false when the announced
    // total is over the cap, which ends the transfer.
    bool progressed(std::uint64_t received, std::uint64_t total);
    // False when the bytes would take the body over the cap, which ends the transfer.
    bool append(const char* data, std::size_t size);
    std::size_t received() const { return body_.size(); }

    // The result of a transfer that ended with `transferStatus`: too large when the cap
    // ended it, an HTTP status other than 200 when the transfer itself went well.
    DownloadResult finish(DownloadStatus transferStatus, long httpStatus);

  private:
    std::size_t maxBytes_;
    const DownloadProgress& progress_;
    std::string body_;
    bool tooLarge_ = false;
};

}  // namespace sscplan
