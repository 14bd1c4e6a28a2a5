#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "draws/draw_record.h"
#include "platform/clock.h"
#include "tools/command.h"
#include "tools/commands/board_run.h"

// The options of the commands that run the desktop's plans over draws (board, audit):
// (--draws FILE | --server URL) [--spec SPEC] [--periods N] [--bets N] [--uptime-ms N].

namespace sscplan::cli {

struct DrawsRequest {
    std::string drawsPath;  // one of the two sources: a draws file
    std::string serverUrl;  // or the server's initialisation address
    BoardSettings settings;
    std::optional<std::uint32_t> uptimeMs;  // nullopt: the system's uptime
};

// Fills `request`; the error text when the arguments are bad, else empty.
std::string readDrawsRequest(Arguments args, DrawsRequest& request);

struct LoadedDraws {
    int status = kOk;    // kOk, or the exit status after the message on `err`
    DrawHistory draws;   // newest first
    std::string source;  // the file or the server address, for messages
};

// The draws of the request: the file, or the `serverCount` most recent from the server.
// A failure is written to `err` as "sscplan COMMAND: ..." (exit status 1 for the server,
// 2 for the file).
LoadedDraws loadRequestedDraws(const DrawsRequest& request, std::size_t serverCount,
                               std::string_view command, std::ostream& err);

// The fixed clock of --uptime-ms, or the system's clock.
std::unique_ptr<Clock> requestedClock(const DrawsRequest& request);

}  // namespace sscplan::cli
