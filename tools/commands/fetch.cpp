/*
 * Implements the "fetch" subcommand. It takes exactly one server URL and the optional --count and
 * --app-id numbers, asks fetchServerDraws for that many recent draws, and prints each draw as a
 * draws-file line on standard output. Bad arguments go through usageError and return the bad-usage
 * status. A server failure prints the client's error text on stderr and returns kFailed. The
 * registration object at namespace scope ties the name, the usage line, the help text and runFetch
 * together before main runs.
 */
#include <string>

#include "draws/draws_file.h"
#include "tools/command.h"
#include "tools/commands/options.h"
#include "tools/commands/server_draws.h"

namespace sscplan::cli {
namespace {

constexpr std::string_view kName = "fetch";
// The upper bound for --count. The error message below spells out the same "1 to 10000", so the
// two must change together.
constexpr std::int32_t kMostDraws = 10000;

int runFetch(Arguments args, std::ostream& out, std::ostream& err) {
    static constexpr OptionRule kKnown[] = {{"--count"}, {"--app-id"}};
    std::string error;
    const OptionReading parsed = readCommandOptions(args, kKnown, error);
    // `error` starts empty, so a non-empty value can only come from readCommandOptions reporting a
    // fault.
    if (!error.empty()) return usageError(err, kName, error);
    if (parsed.positional.empty()) return usageError(err, kName, "the server's URL is missing");
    if (parsed.positional.size() > 1) {
        return usageError(err, kName, "unexpected argument '" + parsed.positional[1] + "'");
    }
    std::int32_t count = 50;
    if (const auto text = parsed.valueOf("--count")) {
        const auto value = parseInt32(*text);
        // Text that is not a number, and numbers outside 1..10000, are both refused. For example,
        // "0" and "10001" parse but fail the range check.
        if (!value || *value < 1 || *value > kMostDraws) {
            return usageError(err, kName, "--count '" + *text + "' is not 1 to 10000");
        }
        count = *value;
    }
    // --app-id accepts any 32-bit value, negative ones included. Only text that does not parse is
    // refused.
    std::int32_t appId = kDefaultAppId;
    if (const auto text = parsed.valueOf("--app-id")) {
        const auto value = parseInt32(*text);
        if (!value) {
            return usageError(err, kName,
                              "--app-id '" + *text + "' is not a 32-bit signed decimal integer");
        }
        appId = *value;
    }
    const ServerDraws fetched = fetchServerDraws(parsed.positional[0], count, appId);
    if (!fetched.ok) {
        err << "sscplan " << kName << ": " << fetched.error << "\n";
        return kFailed;
    }
    // Draws are printed in the order fetchServerDraws returns them, one line each.
    for (const DrawRecord& draw : fetched.draws) out << drawsFileLine(draw) << "\n";
    return kOk;
}

const std::string kHelp =
    "Connects to the application server at URL the way the desktop program does (its\n"
    "initialisation, up to ten attempts) and prints the most recent draws, newest first,\n"
    "one per line in the draws-file format that 'sscplan board --draws' reads:\n"
    "date,periodNo,drawTime,numbers,seedValue.\n"
    "\n"
    "  URL            the initialisation address, e.g. http://127.0.0.1:19200/\n"
    "  --count N      how many draws, 1 to 10000 (default 50)\n"
    "  --app-id N     the application id sent to the server (default 1017)\n"
    "\n"
    "Exit status: 0 printed; 1 the server could not be reached or refused (the client's\n"
    "error text is on stderr); 2 bad arguments.\n";

const CommandRegistration kRegistration({kName, "fetch URL [--count N] [--app-id N]", kHelp,
                                         runFetch});

}  // namespace
}  // namespace sscplan::cli
