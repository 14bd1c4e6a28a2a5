/*
 * Turns log text into one escaped, length-capped line and hands it to the installed sink, or to
 * stderr when none is installed. One mutex guards the installed sink and serializes every logLine
 * call, so sink calls and stderr writes never overlap.
 */
#include "appserver/log_line.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace sscplan::appserver {
namespace {

constexpr std::string_view kPrefix = "ssc-server: ";
constexpr std::string_view kCut = "...";

std::mutex sinkMutex;
LineSink* currentSink = nullptr;  // under sinkMutex

void writeAll(int fd, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // Partial writes are resumed and EINTR is retried; any other failure or a zero-byte write
        // drops the rest of the line.
        if (n <= 0) return;  // a log never stops the command
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string logLineText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // 4096 less the 12-byte prefix and the newline leaves 4083 bytes for the escaped text.
    const std::size_t room = kLongestLogLine - kPrefix.size() - 1;
    std::string body;
    std::size_t cutAt = 0;  // the longest whole escaped text that leaves room for kCut
    for (std::size_t i = 0; i < text.size() && body.size() <= room; ++i) {
        // cutAt is recorded before each byte is added, so replacing from cutAt with "..." never
        // passes room. A text that escapes to exactly room bytes stays whole.
        if (body.size() + kCut.size() <= room) cutAt = body.size();
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            body += static_cast<char>(byte);
        } else {
            body += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    if (body.size() > room) body.replace(cutAt, std::string::npos, kCut);
    std::string line(kPrefix);
    line += body;
    line += '\n';
    return line;
}

LogLinesTo::LogLinesTo(LineSink& sink) {
    std::lock_guard lock(sinkMutex);
    previous_ = currentSink;
    // Restoring the saved sink on destruction lets instances nest, provided they are destroyed in
    // reverse order of creation.
    currentSink = &sink;
}

LogLinesTo::~LogLinesTo() {
    std::lock_guard lock(sinkMutex);
    currentSink = previous_;
}

void logLine(std::string_view text) {
    std::lock_guard lock(sinkMutex);
    if (currentSink) {
        // The sink gets the raw text, neither escaped nor cut, and runs with the mutex held.
        currentSink->line(std::string(text));
    } else {
        writeAll(STDERR_FILENO, logLineText(text));
    }
}

}  // namespace sscplan::appserver
