/*
 * Finds this program's file path by reading the /proc/self/exe link.
 */
#include <unistd.h>

#include <climits>

#include "platform/run_directory.h"

namespace sscplan {

std::string programFilePath() {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    // A link that fills the whole buffer may be cut short, so it counts as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

}  // namespace sscplan
