/*
 * Runs each call of WinHttpTransport through one WinHttpExchange: post, get and plainGet all go to
 * perform, which picks the header lines, sends under one overall deadline, reads the body in
 * pieces within maxBodyBytes_, checks it against the announced length and inflates a deflate-coded
 * reply. Any step that fails gives an empty string.
 */
#include "platform/win32/http_winhttp.h"

#include <optional>
#include <vector>

#include "platform/deflate_body.h"
#include "platform/protocol_headers.h"
#include "platform/win32/winhttp_exchange.h"

namespace sscplan {
namespace {

using win32::WinHttpExchange;

// Only Cache-Control is left out when the flag is false, so a GET sends six of the seven lines and
// a POST sends all seven.
std::vector<std::string> headerLines(bool withCacheControl) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kProtocolHeaders.size(); ++i) {
        if (i != kCacheControlIndex || withCacheControl) lines.emplace_back(kProtocolHeaders[i]);
    }
    return lines;
}

}  // namespace

WinHttpTransport::WinHttpTransport(HttpTimeouts timeouts, std::size_t maxBodyBytes)
    : timeouts_(timeouts), maxBodyBytes_(maxBodyBytes) {}

std::string WinHttpTransport::post(const std::string& url, const std::string& body) {
    return perform(Method::Post, url, body);
}

std::string WinHttpTransport::get(const std::string& url) { return perform(Method::Get, url, {}); }

std::string WinHttpTransport::plainGet(const std::string& url) {
    return perform(Method::PlainGet, url, {});
}

std::string WinHttpTransport::perform(Method method, const std::string& url,
                                      const std::string& body) {
    // One deadline bounds the connect, the send and every read, so a slowly trickling body cannot
    // stretch the call past timeouts_.total.
    const auto deadline = WinHttpExchange::Clock::now() + timeouts_.total;
    WinHttpExchange exchange(url, method == Method::Post ? L"POST" : L"GET", timeouts_.connect,
                             deadline);
    const std::vector<std::string> headers = method == Method::PlainGet
                                                 ? std::vector<std::string>{"Accept: */*"}
                                                 : headerLines(method == Method::Post);
    if (!exchange.ok() || !exchange.addHeaders(headers) || !exchange.send(body)) return {};

    const std::optional<std::uint64_t> announced = exchange.contentLength();
    if (announced && *announced > maxBodyBytes_) return {};
    std::string received;
    for (;;) {
        std::optional<std::string> piece = exchange.read(deadline);
        if (!piece) return {};
        if (piece->empty()) break;
        // The piece is compared with the room left, which keeps the sum from overflowing. For
        // example, with a 100-byte limit and 90 bytes received, an 11-byte piece is refused.
        if (piece->size() > maxBodyBytes_ - received.size()) return {};
        received += *piece;
    }
    // WinHTTP ends a body that the server cut short like a whole one.
    if (announced && received.size() != *announced) return {};
    if (method == Method::PlainGet || !namesDeflate(exchange.contentEncoding())) return received;
    return inflateDeflateBody(received, maxBodyBytes_).value_or(std::string());
}

}  // namespace sscplan
