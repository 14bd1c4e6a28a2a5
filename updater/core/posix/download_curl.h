#pragma once

#include "updater/core/download.h"

namespace sscplan {

// Downloader over libcurl; http and https addresses only, no redirects followed.
class CurlDownloader final : public Downloader {
  public:
    DownloadResult download(const std::string& url, const DownloadLimits& limits,
                            const DownloadProgress& progress) override;
};

}  // namespace sscplan
