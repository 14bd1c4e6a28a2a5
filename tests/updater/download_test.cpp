/*
 * Tests the native Downloader against a local FakeHttpServer, and against a RawHttpServer for
 * timing faults. Each call returns a DownloadStatus, the HTTP status and the body. The cases cover
 * whole bodies with and without an announced length, progress reports, the inclusive byte cap, a
 * cut-off transfer, an error status, an absent server, a non-HTTP address and the two time limits.
 */
#include "updater/core/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "tests/support/raw_http_server.h"
#include "tests/updater/fake_http_server.h"

namespace sscplan {
namespace {

using testing::FakeHttpServer;
using testing::RawHttpServer;
using namespace std::chrono_literals;

const std::string kBody(5000, 'x');

// Every test gets a 20-second total. The other limits keep whatever DownloadLimits holds by
// default unless a test sets them.
DownloadLimits limitsOf(std::size_t maxBytes) {
    DownloadLimits limits;
    limits.maxBytes = maxBytes;
    limits.total = std::chrono::seconds(20);
    return limits;
}

class DownloadTest : public ::testing::Test {
  protected:
    // The default cap of 10000 is twice kBody's 5000 bytes, so plain fetches stay within it. The
    // empty callback asks for no progress reports.
    DownloadResult fetch(const std::string& path, std::size_t maxBytes = 10000) {
        return downloader_->download(server_.url(path), limitsOf(maxBytes), {});
    }

    FakeHttpServer server_;
    std::unique_ptr<Downloader> downloader_ = makeNativeDownloader();
};

TEST_F(DownloadTest, AWholeFile) {
    server_.serve("/f", kBody);
    const DownloadResult result = fetch("/f");
    EXPECT_EQ(result.status, DownloadStatus::kOk);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.body, kBody);
}

TEST_F(DownloadTest, AWholeFileWithoutAnnouncedLength) {
    server_.serveChunked("/f", kBody);
    const DownloadResult result = fetch("/f");
    EXPECT_EQ(result.status, DownloadStatus::kOk);
    EXPECT_EQ(result.body, kBody);
}

TEST_F(DownloadTest, ReportsProgressUpToTheAnnouncedTotal) {
    server_.serve("/f", kBody);
    std::uint64_t lastReceived = 0;
    std::uint64_t lastTotal = 0;
    const DownloadResult result = downloader_->download(
        server_.url("/f"), limitsOf(10000), [&](std::uint64_t received, std::uint64_t total) {
            lastReceived = received;
            lastTotal = total;
        });
    EXPECT_EQ(result.status, DownloadStatus::kOk);
    EXPECT_EQ(lastTotal, kBody.size());
    EXPECT_EQ(lastReceived, kBody.size());
}

struct LimitCase {
    const char* name;
    std::size_t maxBytes;
    bool chunked;
    DownloadStatus status;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const LimitCase& value, std::ostream* out) { *out << value.name; }

class DownloadLimitTest : public DownloadTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(DownloadLimitTest, SizeCap) {
    const LimitCase& c = GetParam();
    if (c.chunked) {
        server_.serveChunked("/f", kBody);
    } else {
        server_.serve("/f", kBody);
    }
    const DownloadResult result = fetch("/f", c.maxBytes);
    EXPECT_EQ(result.status, c.status);
    if (c.status == DownloadStatus::kOk) {
        EXPECT_EQ(result.body, kBody);
    }
}

// The cap is inclusive. 4999 refuses a 5000-byte body while 5000 and 5001 accept it, both when the
// length is announced and when it comes in chunks and is known only while reading.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DownloadLimitTest,
    ::testing::Values(LimitCase{"OneBelow", 4999, false, DownloadStatus::kTooLarge},
                      LimitCase{"Exact", 5000, false, DownloadStatus::kOk},
                      LimitCase{"OneAbove", 5001, false, DownloadStatus::kOk},
                      LimitCase{"ChunkedOneBelow", 4999, true, DownloadStatus::kTooLarge},
                      LimitCase{"ChunkedExact", 5000, true, DownloadStatus::kOk}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, ABrokenOffTransferIsTruncated) {
    // The length of 5000 is announced, but the connection closes after 1234 body bytes.
    server_.serveBrokenOff("/f", kBody, 1234);
    EXPECT_EQ(fetch("/f").status, DownloadStatus::kTruncated);
}

TEST_F(DownloadTest, AnErrorStatusIsNoFile) {
    const DownloadResult result = fetch("/missing");
    EXPECT_EQ(result.status, DownloadStatus::kHttpStatus);
    EXPECT_EQ(result.httpStatus, 404);
}

TEST_F(DownloadTest, NoServerIsNoAnswer) {
    // The URL is taken while the server runs, so it names the port that the server then stops
    // listening on.
    const std::string url = server_.url("/f");
    server_.stop();
    EXPECT_EQ(downloader_->download(url, limitsOf(100), {}).status, DownloadStatus::kNoAnswer);
}

TEST_F(DownloadTest, OnlyHttpAddresses) {
    // A file: address names a local file; the downloader is expected to fail rather than read it.
    EXPECT_EQ(downloader_->download("file:///etc/passwd", limitsOf(100000), {}).status,
              DownloadStatus::kFailed);
}

// However the server misbehaves the download ends: one that never answers by the total
// time, one that trickles by the low-speed bound long before the total.
TEST(DownloadTimeTest, ASilentServerTimesOut) {
    // The handler gives no answer to any request, so only the 1-second total ends the wait.
    RawHttpServer silent([](const std::string&) { return std::nullopt; });
    DownloadLimits limits = limitsOf(10000);
    limits.total = 1s;
    EXPECT_EQ(makeNativeDownloader()->download(silent.url("/f"), limits, {}).status,
              DownloadStatus::kTimedOut);
}

TEST(DownloadTimeTest, ATrickleBelowTheLowSpeedTimesOut) {
    RawHttpServer slow([](const std::string&) {
        return RawHttpServer::response("200 OK", std::string(2000, 'x'));
    });
    // With 5 ms between bytes, at most 200 bytes a second arrive, under the 1024 bytes-per-second
    // bound held for 1 second. The 2000 bytes would take about 10 s, so the low-speed bound fires
    // well before the 20-second total.
    slow.setByteGap(5ms);
    DownloadLimits limits = limitsOf(10000);
    limits.lowSpeedBytesPerSecond = 1024;
    limits.lowSpeedTime = 1s;
    EXPECT_EQ(makeNativeDownloader()->download(slow.url("/f"), limits, {}).status,
              DownloadStatus::kTimedOut);
}

}  // namespace
}  // namespace sscplan
