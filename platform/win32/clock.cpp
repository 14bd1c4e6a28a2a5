#include <windows.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/local_time.h"

namespace sscplan {

// The 32-bit count of milliseconds since system start, wrapping after 49.7 days.
std::uint32_t SystemClock::uptimeMs() const { return ::GetTickCount(); }

bool localTimeOf(std::time_t t, std::tm& local) { return ::localtime_s(&local, &t) == 0; }

}  // namespace sscplan
