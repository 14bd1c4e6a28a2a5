#pragma once

#include <string>
#include <string_view>

namespace sscplan::appserver {

// The most a log line takes, its "\n" included: what a pipe takes in one write whole, so
// that lines of several writers never interleave.
inline constexpr std::size_t kLongestLogLine = 4096;

// "ssc-server: " + text + "\n" as written to the log. The bytes that could forge a line or
// garble a terminal are written as \xHH: control bytes, backslash and bytes beyond ASCII,
// so one line of text is one line of the log whatever a client sent. A text too long for
// kLongestLogLine is cut and ends in "...".
std::string logLineText(std::string_view text);

// Where logLine's lines go while a server runs: its queued log.
class LineSink {
  public:
    virtual void line(std::string text) = 0;

  protected:
    ~LineSink() = default;
};

// While it lives, logLine hands its lines to `sink` instead of writing to stderr, so that
// no thread of a running server waits on a stalled log.
class LogLinesTo {
  public:
    explicit LogLinesTo(LineSink& sink);
    ~LogLinesTo();
    LogLinesTo(const LogLinesTo&) = delete;
    LogLinesTo& operator=(const LogLinesTo&) = delete;

  private:
    LineSink* previous_;
};

// Logs one line: into the running server's log, else (a command without a server) to
// stderr in one write.
void logLine(std::string_view text);

}  // namespace sscplan::appserver
