#pragma once

#include "updater/core/download.h"

namespace sscplan {

// Downloader over WinHTTP; http and https addresses only, no redirects followed, the user's
// system proxy except for loopback.
class WinHttpDownloader final : public Downloader {
  public:
    DownloadResult download(const std::string& url, const DownloadLimits& limits,
                            const DownloadProgress& progress) override;
};

}  // namespace sscplan
