#pragma once

#include <cstdint>
#include <string>

namespace sscplan {

class PlanEngine;

// The window of parsePlanSpec that keeps the kind's own window length.
inline constexpr std::int32_t kKindsOwnWindow = 0;

// Registers at most one plan for one plan specification item under `name`; window
// kKindsOwnWindow keeps the kind's own window length. Items that cannot be read, or whose
// configuration no kind can serve, register nothing.
void parsePlanSpec(PlanEngine& engine, const std::string& item, const std::string& name,
                   std::int32_t window);

// Registers the plans of a plan text: "\r\n" become blanks, the text is split at
// blanks into items, and each item is parsed with itself as the plan name and the kind's
// own window. Empty and unreadable items register nothing. Always completes.
void loadPlanSpecs(PlanEngine& engine, const std::string& specText);

// The value of a count numeral "零" to "十" (0 to 10); any other text gives −1.
std::int32_t numeralValue(const std::string& character);

}  // namespace sscplan
