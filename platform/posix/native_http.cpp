/*
 * Binds the platform-neutral HTTP session and transport factory to libcurl. The session's hidden
 * state holds one CurlGlobal, so curl's global set-up lasts exactly as long as the session.
 */
#include "platform/native_http.h"

#include "platform/posix/http_curl.h"

namespace sscplan {

struct NativeHttpSession::State {
    CurlGlobal curl;
};

NativeHttpSession::NativeHttpSession() : state_(std::make_unique<State>()) {}

NativeHttpSession::~NativeHttpSession() = default;

std::unique_ptr<HttpTransport> makeNativeHttpTransport(HttpTimeouts timeouts,
                                                       std::size_t maxBodyBytes) {
    return std::make_unique<CurlTransport>(timeouts, maxBodyBytes);
}

}  // namespace sscplan
