#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "client/cloud_client.h"
#include "platform/clock.h"
#include "platform/native_http.h"
#include "tests/fakes/recording_ports.h"

namespace sscplan::testing {

inline constexpr HttpTimeouts kShortTimeouts{std::chrono::milliseconds(200),
                                             std::chrono::milliseconds(500)};
inline constexpr std::int32_t kAppId = 1017;

// The real client over the real transport, with short time-outs, a clock that stands
// still and an event pump that counts.
struct ClientStack {
    explicit ClientStack(HttpTimeouts timeouts = kShortTimeouts,
                         std::size_t maxBodyBytes = kDefaultMaxHttpBodyBytes)
        : transport(makeNativeHttpTransport(timeouts, maxBodyBytes)) {}

    std::unique_ptr<HttpTransport> transport;
    FixedClock clock{589, 1700000000};
    CountingEventPump events;
    CloudClient client{*transport, clock, events};
};

}  // namespace sscplan::testing
