#pragma once

#include <ctime>

// The C library's thread-safe local-time conversion, which each platform spells its own way
// (localtime_r, localtime_s). Internal to platform/.

namespace sscplan {

// Fills `local` with the local time of `t`; false when the system cannot.
bool localTimeOf(std::time_t t, std::tm& local);

}  // namespace sscplan
