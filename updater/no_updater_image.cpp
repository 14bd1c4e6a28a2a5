/*
 * Returns an empty byte span wherever the updater image is asked for.
 */
#include "updater/updater_image.h"

namespace sscplan {

std::span<const std::uint8_t> updaterImage() { return {}; }

}  // namespace sscplan
