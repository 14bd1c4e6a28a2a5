#include "appserver/log_line.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace sscplan::appserver {

void writeAll(int fd, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

void logLine(std::string_view text) {
    std::string line = "ssc-server: ";
    line += text;
    line += '\n';
    writeAll(STDERR_FILENO, line);
}

}  // namespace sscplan::appserver
