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

    // Sends, in this order: Accept, Accept-Language, User-Agent, Content-Type,
    // Accept-Encoding, Connection, Cache-Control (WinHTTP adds Host before them and
    // Content-Length after them).
    std::string post(const std::string& url, const std::string& body) override;
    // The same headers without Cache-Control.
    std::string get(const std::string& url) override;
    // A minimal GET (Host and Accept only, as curl's own).
    std::string plainGet(const std::string& url) override;

  private:
    enum class Method { Post, Get, PlainGet };
    std::string perform(Method method, const std::string& url, const std::string& body);

    HttpTimeouts timeouts_;
    std::size_t maxBodyBytes_;
};

}  // namespace sscplan
