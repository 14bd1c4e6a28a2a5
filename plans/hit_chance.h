#pragma once

#include <cstdint>
#include <string>

#include "plans/plan_base.h"

namespace sscplan {

// The share (0 to 1) of all 100,000 five-digit draws that `plan` counts as a hit for
// `prediction`: exact, counted over the digits the plan reads (10^n cases for n digits
// read; the digits it does not read are held at 0).
double hitShare(const PlanBase& plan, const std::string& prediction);

// The chance that a prediction whose single-draw hit share is `share` is hit at least once
// in `periods` independent draws: 1 - (1 - share)^periods.
double chanceWithin(double share, std::int32_t periods);

}  // namespace sscplan
