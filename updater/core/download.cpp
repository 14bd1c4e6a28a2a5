/*
 * Keeps a download's body under a byte cap for any transport. The transport feeds announced totals
 * to progressed and received bytes to append, and a false answer from either ends the transfer.
 * finish then turns the transport's own status into the shared result.
 */
#include "updater/core/download.h"

namespace sscplan {

DownloadCollector::DownloadCollector(std::size_t maxBytes, const DownloadProgress& progress)
    : maxBytes_(maxBytes), progress_(progress) {}

bool DownloadCollector::progressed(std::uint64_t received, std::uint64_t total) {
    // A total of 0 means none was announced, so it never trips the cap here.
    if (total > maxBytes_) {
        tooLarge_ = true;
        return false;
    }
    if (progress_) progress_(received, total);
    return true;
}

bool DownloadCollector::append(const char* data, std::size_t size) {
    // Subtracting from the cap cannot overflow, since the body never exceeds the cap; with a cap
    // of 10 and 8 bytes held, 3 more bytes fail.
    if (size > maxBytes_ - body_.size()) {
        tooLarge_ = true;
        return false;
    }
    body_.append(data, size);
    return true;
}

DownloadResult DownloadCollector::finish(DownloadStatus transferStatus, long httpStatus) {
    DownloadResult result;
    result.httpStatus = httpStatus;
    // The cap's flag wins because the transport reports its own stop as an ordinary error; a good
    // transfer with a 404 becomes kHttpStatus.
    result.status = tooLarge_ ? DownloadStatus::kTooLarge : transferStatus;
    if (result.status == DownloadStatus::kOk && httpStatus != 200) {
        result.status = DownloadStatus::kHttpStatus;
    }
    // The body is moved out only on success, so finish is meant to be called once.
    if (result.status == DownloadStatus::kOk) result.body = std::move(body_);
    return result;
}

}  // namespace sscplan
