/*
 * Filters the plan box's input: copy and cut both come back as the copy code, and every other code
 * comes back empty.
 */
#include "desktop/plan_box_input.h"

namespace sscplan {
namespace {

constexpr unsigned kCopyCharacter = 3;  // Ctrl+C
constexpr unsigned kCutCharacter = 24;  // Ctrl+X

}  // namespace

std::optional<unsigned> planBoxCharacter(unsigned code) {
    if (code == kCopyCharacter || code == kCutCharacter) return kCopyCharacter;
    return std::nullopt;
}

}  // namespace sscplan
