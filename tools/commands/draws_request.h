#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "draws/draw_record.h"
#include "platform/clock.h"
#include "tools/command.h"
#include "tools/commands/board_run.h"

// The options of the commands that run the desktop's plans over draws (board, audit):
// (--draws FILE | --server URL) [--spec SPEC] [--periods N] [--bets N] [--uptime-ms N].

namespace sscplan::cli {

// The options as given, not yet checked against the draws.
struct DrawsRequest {
    std::string drawsPath;  // one of the two sources: a draws file
    std::string serverUrl;  // or the server's initialisation address
    BoardSettings settings;
    std::optional<std::uint32_t> uptimeMs;  // nullopt: the system's uptime
};

// Fills `request`; the error text when the arguments are bad, else empty.
std::string readDrawsRequest(Arguments args, DrawsRequest& request);

// The draws and the clock that a command runs the plans over.
struct RequestedRun {
    BoardSettings settings;
    DrawHistory draws;             // newest first
    std::string source;            // the file or the server address, for messages
    std::unique_ptr<Clock> clock;  // the fixed clock of --uptime-ms, or the system's
};

// Reads the arguments and loads the draws: from the file, or the `serverCount` most recent
// from the server. On failure the message is on `err` ("sscplan COMMAND: ...") and
// `status` is the exit status: 2 for bad arguments or a bad file, 1 for the server.
std::optional<RequestedRun> prepareRun(Arguments args, std::string_view command,
                                       std::size_t serverCount, std::ostream& err, int& status);

// Writes the outcome of a run to `err`: the error when it failed, else its warnings.
// True when it succeeded.
bool reportOutcome(std::ostream& err, std::string_view command, const RequestedRun& run, bool ok,
                   const std::string& error, const std::vector<std::string>& warnings);

}  // namespace sscplan::cli
