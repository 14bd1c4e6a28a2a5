/*
 * Fetches a file through one libcurl easy handle, with the write and progress callbacks both
 * routed to a DownloadCollector that enforces the size cap. libcurl's result code and the response
 * code are then mapped into the shared result.
 */
#include "updater/core/posix/download_curl.h"

#include <curl/curl.h>

#include <memory>

namespace sscplan {
namespace {

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t bytes = size * count;
    // Less than offered ends the transfer with CURLE_WRITE_ERROR.
    return static_cast<DownloadCollector*>(user)->append(data, bytes) ? bytes : 0;
}

// libcurl passes the download total before the bytes received so far; the two upload counts are
// ignored.
int reportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    // Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<DownloadCollector*>(user)->progressed(static_cast<std::uint64_t>(received),
                                                             static_cast<std::uint64_t>(total))
               ? 0
               : 1;
}

// Codes not listed, including the write and callback aborts raised by the cap, become kFailed
// here; finish then reports those as kTooLarge.
DownloadStatus statusOf(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return DownloadStatus::kOk;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_GOT_NOTHING:
            return DownloadStatus::kNoAnswer;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
            return DownloadStatus::kTruncated;
        case CURLE_OPERATION_TIMEDOUT:
            return DownloadStatus::kTimedOut;
        case CURLE_FILESIZE_EXCEEDED:
            return DownloadStatus::kTooLarge;
        default:
            return DownloadStatus::kFailed;
    }
}

}  // namespace

DownloadResult CurlDownloader::download(const std::string& url, const DownloadLimits& limits,
                                        const DownloadProgress& progress) {
    DownloadCollector collector(limits.maxBytes, progress);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    if (!curl) return collector.finish(DownloadStatus::kFailed, 0);
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Only http and https may be used; with no redirect option set, libcurl's default of not
    // following redirects holds.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(limits.lowSpeedTime.count()));
    // libcurl refuses a body whose announced size is over the cap, and that refusal arrives as
    // CURLE_FILESIZE_EXCEEDED.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
    // The collector lives on this stack frame until perform returns, so both callbacks can hold
    // its address.
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collector);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &collector);
    // Without this libcurl never calls the transfer-info callback, and the announced-total check
    // would not run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(handle);
    long httpStatus = 0;
    // No fail-on-error option is set, so a 404 transfers with CURLE_OK and finish turns it into
    // kHttpStatus; the code stays 0 when no response came.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &httpStatus);
    return collector.finish(statusOf(code), httpStatus);
}

std::unique_ptr<Downloader> makeNativeDownloader() { return std::make_unique<CurlDownloader>(); }

}  // namespace sscplan
