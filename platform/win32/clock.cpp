#include <windows.h>

#include "platform/clock.h"

namespace sscplan {

// The 32-bit count of milliseconds since system start, wrapping after 49.7 days.
std::uint32_t SystemClock::uptimeMs() const { return ::GetTickCount(); }

}  // namespace sscplan
