#pragma once

#include <cstddef>
#include <string>

#include "platform/http.h"

namespace sscplan {

// HttpTransport on WinHTTP: one session, connection and request per call, nothing kept
// between calls. Redirects are not followed, only http and https are spoken. The user's
// system proxy applies, except that localhost, 127.0.0.1 and ::1 are always reached
// directly. A response sent with the deflate coding is returned decoded (by zlib: WinHTTP's
// own decoding would replace the protocol's Accept-Encoding with its own). Every failure, a
// time-out, a body cut short and a decoded body larger than `maxBodyBytes` included, gives
// the empty result.
class WinHttpTransport final : public HttpTransport {
  public:
    explicit WinHttpTransport(HttpTimeouts timeouts = {},
                              std::size_t maxBodyBytes = kDefaultMaxHttpBodyBytes);

    // The protocol's headers go out as CurlTransport sends them: Host first, then the
    // protocol's own in their order, Content-Length last. The minimal GET (Host and Accept)
    // also names Connection: Keep-Alive, which WinHTTP always sends.
    std::string post(const std::string& url, const std::string& body) override;
    std::string get(const std::string& url) override;
    std::string plainGet(const std::string& url) override;

  private:
    enum class Method { Post, Get, PlainGet };
    std::string perform(Method method, const std::string& url, const std::string& body);

    HttpTimeouts timeouts_;
    std::size_t maxBodyBytes_;
};

}  // namespace sscplan
