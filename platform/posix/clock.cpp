/*
 * Gives SystemClock's uptime from CLOCK_BOOTTIME, which also counts suspended time, cut to 32-bit
 * milliseconds.
 */
#include <time.h>

#include "platform/clock.h"

namespace sscplan {

std::uint32_t SystemClock::uptimeMs() const {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

}  // namespace sscplan
