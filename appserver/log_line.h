#pragma once

#include <string_view>

namespace sscplan::appserver {

// Writes "ssc-server: " + text + "\n" to stderr in one write, so that lines of concurrent
// requests never interleave.
void logLine(std::string_view text);

// Writes all of `text` to `fd`, going on after interruptions; gives up quietly when the
// descriptor takes nothing more, as a log must never stop the server.
void writeAll(int fd, std::string_view text);

}  // namespace sscplan::appserver
