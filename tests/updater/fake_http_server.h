#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sscplan::testing {

class RawHttpServer;

// An HTTP server on a free loopback port, for what a real server does not do on demand:
// break off a download, answer with an error status. Stopped by its destructor.
class FakeHttpServer {
  public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // GET `path` answers 200 with `body` and its length.
    void serve(const std::string& path, const std::string& body);
    // GET `path` announces the length of `body`, sends its first `sentBytes` bytes and
    // closes the connection, as a server that goes away mid-download.
    void serveBrokenOff(const std::string& path, const std::string& body, std::size_t sentBytes);
    // GET `path` answers `body` in chunks, without announcing a length.
    void serveChunked(const std::string& path, const std::string& body);

    // Stops answering; later connections are refused.
    void stop();

    std::string url(const std::string& path) const;

  private:
    struct Route {
        std::string body;
        std::size_t sentBytes;
        bool chunked;
    };

    std::optional<std::string> answer(const std::string& raw);

    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    // Last, so that it stops answering before the routes go away.
    std::unique_ptr<RawHttpServer> server_;
};

}  // namespace sscplan::testing
