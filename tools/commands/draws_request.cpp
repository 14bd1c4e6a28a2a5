#include "tools/commands/draws_request.h"

#include "common/edition.h"
#include "draws/draws_file.h"
#include "tools/commands/options.h"
#include "tools/commands/server_draws.h"

namespace sscplan::cli {

std::string readDrawsRequest(Arguments args, DrawsRequest& request) {
    const ParsedOptions parsed =
        parseOptions(args, {"--draws", "--server", "--spec", "--periods", "--bets", "--uptime-ms"});
    if (!parsed.error.empty()) return parsed.error;
    if (!parsed.positional.empty()) return "unexpected argument '" + parsed.positional[0] + "'";

    const auto value = [&parsed](std::string_view name) -> const std::string* {
        const auto found = parsed.values.find(name);
        return found != parsed.values.end() ? &found->second : nullptr;
    };
    const std::string* draws = value("--draws");
    const std::string* server = value("--server");
    if ((draws == nullptr) == (server == nullptr)) {
        return "give one of --draws FILE and --server URL";
    }
    if (draws != nullptr) request.drawsPath = *draws;
    if (server != nullptr) request.serverUrl = *server;

    request.settings.planSpec = thisEdition().planSpec;
    if (const std::string* spec = value("--spec")) request.settings.planSpec = *spec;
    if (const std::string* text = value("--periods")) {
        const auto periods = parseInt32(*text);
        if (!periods || *periods < kFewestFormulaPeriods || *periods > kMostFormulaPeriods) {
            return "--periods '" + *text + "' is not 1, 2 or 3";
        }
        request.settings.periods = *periods;
    }
    if (const std::string* text = value("--bets")) {
        request.settings.bets = parseInt32(*text);
        if (!request.settings.bets) {
            return "--bets '" + *text + "' is not a 32-bit signed decimal integer";
        }
    }
    if (const std::string* text = value("--uptime-ms")) {
        request.uptimeMs = parseUint32(*text);
        if (!request.uptimeMs) return "--uptime-ms '" + *text + "' is not 0 to 4294967295";
    }
    return {};
}

LoadedDraws loadRequestedDraws(const DrawsRequest& request, std::size_t serverCount,
                               std::string_view command, std::ostream& err) {
    LoadedDraws loaded;
    if (!request.serverUrl.empty()) {
        loaded.source = request.serverUrl;
        ServerDraws fetched = fetchServerDraws(
            request.serverUrl, static_cast<std::int32_t>(serverCount), kDefaultAppId);
        if (!fetched.ok) {
            err << "sscplan " << command << ": " << fetched.error << "\n";
            loaded.status = kFailed;
            return loaded;
        }
        loaded.draws = std::move(fetched.draws);
        return loaded;
    }
    loaded.source = request.drawsPath;
    DrawsFileResult file = readDrawsFile(request.drawsPath);
    if (!file.ok) {
        err << "sscplan " << command << ": " << file.error << "\n";
        loaded.status = kBadUsage;
        return loaded;
    }
    loaded.draws = std::move(file.draws);
    return loaded;
}

std::unique_ptr<Clock> requestedClock(const DrawsRequest& request) {
    if (request.uptimeMs) return std::make_unique<FixedClock>(*request.uptimeMs);
    return std::make_unique<SystemClock>();
}

}  // namespace sscplan::cli
