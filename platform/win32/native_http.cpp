#include "platform/native_http.h"

#include "platform/win32/http_winhttp.h"

namespace sscplan {

// WinHTTP needs no process-wide set-up: each exchange opens its own session.
struct NativeHttpSession::State {};

NativeHttpSession::NativeHttpSession() : state_(std::make_unique<State>()) {}

NativeHttpSession::~NativeHttpSession() = default;

std::unique_ptr<HttpTransport> makeNativeHttpTransport(HttpTimeouts timeouts,
                                                       std::size_t maxBodyBytes) {
    return std::make_unique<WinHttpTransport>(timeouts, maxBodyBytes);
}

}  // namespace sscplan
