/*
 * Implements FakeHttpServer on RawHttpServer. serve, serveBrokenOff and serveChunked store a Route
 * per path under mutex_. The raw server hands each request text to answer. answer looks up the
 * route and builds the whole response as one string: either chunked, or with the full length
 * announced and the body cut after sentBytes bytes.
 */
#include "tests/updater/fake_http_server.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/http_request.h"
#include "tests/support/raw_http_server.h"

namespace sscplan::testing {
namespace {

// A 5000-byte body becomes 715 chunks: 714 of 7 bytes and one of 2.
constexpr std::size_t kChunkBytes = 7;

std::string chunked(const std::string& body) {
    char size[16];
    std::string chunks;
    for (std::size_t at = 0; at < body.size(); at += kChunkBytes) {
        const std::size_t length = std::min(kChunkBytes, body.size() - at);
        // The chunk length in hex; at most 7 here, so the header is a single digit and CRLF.
        std::snprintf(size, sizeof size, "%zx\r\n", length);
        chunks += size + body.substr(at, length) + "\r\n";
    }
    // A zero-length chunk and an empty trailer end the body.
    return chunks + "0\r\n\r\n";
}

}  // namespace

FakeHttpServer::FakeHttpServer()
    : server_(
          std::make_unique<RawHttpServer>([this](const std::string& raw) { return answer(raw); })) {
    // The port is copied so that url keeps working after stop has destroyed the raw server.
    port_ = server_->port();
}

FakeHttpServer::~FakeHttpServer() = default;

void FakeHttpServer::stop() { server_.reset(); }

void FakeHttpServer::serve(const std::string& path, const std::string& body) {
    const std::lock_guard lock(mutex_);
    routes_[path] = {body, body.size(), false};
}

void FakeHttpServer::serveBrokenOff(const std::string& path, const std::string& body,
                                    std::size_t sentBytes) {
    const std::lock_guard lock(mutex_);
    routes_[path] = {body, sentBytes, false};
}

void FakeHttpServer::serveChunked(const std::string& path, const std::string& body) {
    const std::lock_guard lock(mutex_);
    routes_[path] = {body, body.size(), true};
}

std::string FakeHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::optional<std::string> FakeHttpServer::answer(const std::string& raw) {
    const std::optional<HttpRequest> request = parseHttpRequest(raw);
    // Any request that does not parse, or whose method is not GET, is answered 400.
    if (!request || request->method != "GET") {
        return RawHttpServer::response("400 Bad Request", "");
    }
    Route route;
    {
        const std::lock_guard lock(mutex_);
        const auto found = routes_.find(request->path);
        if (found == routes_.end()) return RawHttpServer::response("404 Not Found", "");
        // The route is copied out so the lock is released before the response is built.
        route = found->second;
    }
    const std::string type = "Content-Type: application/octet-stream\r\n";
    if (route.chunked) {
        return "HTTP/1.1 200 OK\r\n" + type +
               "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunked(route.body);
    }
    // The whole length is announced, then the connection closes after the bytes sent.
    const std::string whole = RawHttpServer::response("200 OK", route.body, type);
    // Keeps the headers and the first min(sentBytes, body size) body bytes. For a 5000-byte body
    // and sentBytes 1234 it drops the last 3766; serve stores sentBytes as the full size, so
    // nothing is cut.
    return whole.substr(
        0, whole.size() - route.body.size() + std::min(route.sentBytes, route.body.size()));
}

}  // namespace sscplan::testing
