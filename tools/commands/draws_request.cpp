/*
 * Turns the arguments of board and audit into a run. readDrawsRequest checks the options into a
 * DrawsRequest. prepareRun loads the draws from the file or the server and picks the clock.
 * reportOutcome writes a run's error or warnings to err under the command's prefix.
 */
#include "tools/commands/draws_request.h"

#include "common/edition.h"
#include "draws/draws_file.h"
#include "tools/commands/options.h"
#include "tools/commands/server_draws.h"

namespace sscplan::cli {

std::string readDrawsRequest(Arguments args, DrawsRequest& request) {
    static constexpr OptionRule kKnown[] = {{"--draws"},   {"--server"}, {"--spec"},
                                            {"--periods"}, {"--bets"},   {"--uptime-ms"}};
    std::string error;
    const OptionReading parsed = readCommandOptions(args, kKnown, error);
    if (!error.empty()) return error;
    // Neither command takes positional arguments; the error names the first one found.
    if (!parsed.positional.empty()) return "unexpected argument '" + parsed.positional[0] + "'";

    const std::optional<std::string> draws = parsed.valueOf("--draws");
    const std::optional<std::string> server = parsed.valueOf("--server");
    // True when both sources or neither is given, since exactly one is required.
    if (draws.has_value() == server.has_value()) {
        return "give one of --draws FILE and --server URL";
    }
    if (draws) request.drawsPath = *draws;
    if (server) request.serverUrl = *server;

    request.settings.planSpec = thisEdition().planSpec;
    if (const auto spec = parsed.valueOf("--spec")) request.settings.planSpec = *spec;
    if (const auto text = parsed.valueOf("--periods")) {
        const auto periods = parseInt32(*text);
        if (!periods || *periods < kFewestFormulaPeriods || *periods > kMostFormulaPeriods) {
            return "--periods '" + *text + "' is not 1, 2 or 3";
        }
        request.settings.periods = *periods;
    }
    if (const auto text = parsed.valueOf("--bets")) {
        // Any 32-bit value is accepted here; holding it within the bet range is left to
        // StartedPlans.
        request.settings.bets = parseInt32(*text);
        if (!request.settings.bets) {
            return "--bets '" + *text + "' is not a 32-bit signed decimal integer";
        }
    }
    if (const auto text = parsed.valueOf("--uptime-ms")) {
        request.uptimeMs = parseUint32(*text);
        if (!request.uptimeMs) return "--uptime-ms '" + *text + "' is not 0 to 4294967295";
    }
    return {};
}

std::optional<RequestedRun> prepareRun(Arguments args, std::string_view command,
                                       std::size_t serverCount, std::ostream& err, int& status) {
    DrawsRequest request;
    if (const std::string error = readDrawsRequest(args, request); !error.empty()) {
        // Argument errors are reported through usageError, whose return value becomes the exit
        // status.
        status = usageError(err, command, error);
        return std::nullopt;
    }
    RequestedRun run;
    std::string error;
    if (!request.serverUrl.empty()) {
        run.source = request.serverUrl;
        ServerDraws fetched = fetchServerDraws(
            request.serverUrl, static_cast<std::int32_t>(serverCount), kDefaultAppId);
        // A server that cannot be reached or refuses is a failure of the work (kFailed), while an
        // unreadable file is bad usage.
        status = fetched.ok ? kOk : kFailed;
        error = fetched.error;
        run.draws = std::move(fetched.draws);
    } else {
        run.source = request.drawsPath;
        DrawsFileResult file = readDrawsFile(request.drawsPath);
        status = file.ok ? kOk : kBadUsage;
        error = file.error;
        run.draws = std::move(file.draws);
    }
    if (status != kOk) {
        err << "sscplan " << command << ": " << error << "\n";
        return std::nullopt;
    }
    run.settings = request.settings;
    if (request.uptimeMs) {
        // A fixed uptime makes the live draw's seed, and so the predictions, the same on every
        // run.
        run.clock = std::make_unique<FixedClock>(*request.uptimeMs);
    } else {
        run.clock = std::make_unique<SystemClock>();
    }
    return run;
}

bool reportOutcome(std::ostream& err, std::string_view command, const RequestedRun& run, bool ok,
                   const std::string& error, const std::vector<std::string>& warnings) {
    if (!ok) {
        // The error names the source, the file path or server address, so the user can see which
        // input was refused.
        err << "sscplan " << command << ": " << run.source << ": " << error << "\n";
        return false;
    }
    for (const std::string& warning : warnings) {
        err << "sscplan " << command << ": warning: " << warning << "\n";
    }
    return true;
}

}  // namespace sscplan::cli
