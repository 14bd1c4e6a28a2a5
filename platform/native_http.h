#pragma once

#include <cstddef>
#include <memory>

#include "platform/http.h"

namespace sscplan {

// The HTTP library's process-wide set-up: libcurl's global state on Linux; on Windows
// WinHTTP needs none (each transport opens its own session). The composition root (and every
// test program) keeps one alive for as long as any native transport is used; create it
// before other threads start.
class NativeHttpSession {
  public:
    NativeHttpSession();
    ~NativeHttpSession();
    NativeHttpSession(const NativeHttpSession&) = delete;
    NativeHttpSession& operator=(const NativeHttpSession&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The platform's own HTTP client behind HttpTransport: libcurl on Linux, WinHTTP on Windows.
// Both send the protocol's headers in the same order, decode deflate, follow no redirect,
// speak http and https only, honour the user's proxy except for loopback, and give the empty
// result for every failure, a time-out and a body beyond `maxBodyBytes` included.
std::unique_ptr<HttpTransport> makeNativeHttpTransport(
    HttpTimeouts timeouts = {}, std::size_t maxBodyBytes = kDefaultMaxHttpBodyBytes);

}  // namespace sscplan
