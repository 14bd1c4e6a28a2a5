#pragma once

#include <optional>

namespace sscplan {

// Which character reaches the plan box: copy (code 3) passes, cut (code 24) becomes copy,
// so that cutting only copies; everything else (typing, pasting) is dropped and the text
// stays as it is.
std::optional<unsigned> planBoxCharacter(unsigned code);

}  // namespace sscplan
