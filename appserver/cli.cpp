/*
 * Dispatches the ssc-server command line. runCli matches the first argument against the kCommands
 * table and hands the remaining arguments to that command's runner, while everyCommandOptions
 * lists each command's option rules from the same table. The other functions are what the commands
 * share: the store address, option fault messages, the usage error status and bounded whole
 * numbers.
 */
#include "appserver/cli.h"

#include <cstdlib>
#include <iostream>

#include "appserver/cli_commands.h"
#include "common/decimal.h"

namespace sscplan::appserver {
namespace {

constexpr const char* kUsage =
    "usage: ssc-server COMMAND [--db FILE | --db postgresql://...] ...\n"
    "  serve [--listen HOST:PORT]... [--simulate | --no-simulate] [--simulate-every SECONDS]\n"
    "        [--offer-version V] [--offer-file FILE] [--app-id N]... [--check-every SECONDS]\n"
    "        [--log-requests] [--loops N] [--max-connections N] [--header-timeout-ms MS]\n"
    "        [--body-timeout-ms MS] [--idle-timeout-ms MS] [--max-header-bytes N]\n"
    "        [--max-header-fields N] [--store-wait-ms MS]\n"
    "        [--admin-listen HOST:PORT [--admin-allow-remote]]\n"
    "        answer the desktop program (default 127.0.0.1:19300 and 127.0.0.1:19200);\n"
    "        --admin-listen answers /health and /metrics to the operator, on loopback\n"
    "        unless --admin-allow-remote lets other machines reach it\n"
    "  import FILE                       store the draws of a draws file (all or none)\n"
    "  add DATE PERIOD NUMBERS [--time T] record one official result\n"
    "  export [--count N]                print the stored draws, newest first\n"
    "The store is --db FILE, else $XDG_DATA_HOME/sscplan/draws.sqlite\n"
    "(~/.local/share/sscplan/draws.sqlite); a postgresql:// or postgres:// connection URI\n"
    "is a PostgreSQL database that several servers share. --check-every (default 60) is how\n"
    "often a server on PostgreSQL looks for draws whose announcement it missed.\n";

// A command's name, its runner, and the function giving the options it reads; the table order is
// the order everyCommandOptions reports.
struct Command {
    std::string_view name;
    int (*run)(CommandArgs args, std::ostream& out, std::ostream& err);
    std::vector<OptionRule> (*options)();
};

constexpr Command kCommands[] = {
    {"serve", runServeCommand, serveOptions},
    {"import", runImportCommand, importOptions},
    {"add", runAddCommand, addOptions},
    {"export", runExportCommand, exportOptions},
};

}  // namespace

std::vector<CommandOptions> everyCommandOptions() {
    std::vector<CommandOptions> all;
    for (const Command& command : kCommands) all.push_back({command.name, command.options()});
    return all;
}

std::string defaultStorePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is an absolute path; an empty or relative value falls
    // through to HOME, and with neither the result is empty.
    if (data && data[0] == '/') return std::string(data) + "/sscplan/draws.sqlite";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/sscplan/draws.sqlite";
    return {};
}

std::string storeAddress(const OptionReading& reading) {
    // The default path is worked out even when --db is given, and value_or then drops it.
    return reading.valueOf(kDbOption.name).value_or(defaultStorePath());
}

std::string optionFaultText(const OptionReading& reading, std::string_view command) {
    const std::string& name = reading.faultyOption;
    switch (reading.fault) {
        case OptionFault::kNone:
            break;
        case OptionFault::kUnknown:
            // E.g. "--x" given to serve gives "unknown option --x for serve"; kNone gives an empty
            // text.
            return "unknown option " + name + " for " + std::string(command);
        case OptionFault::kMissingValue:
            return name + " needs a value";
        case OptionFault::kUnwantedValue:
            return name + " takes no value";
        case OptionFault::kRepeated:
            return name + " given more than once";
    }
    return {};
}

int usageError(std::ostream& err, std::string_view command, std::string_view message) {
    err << "ssc-server " << command << ": " << message << "\n";
    // 2 is the same status runCli gives for a missing or unknown command.
    return 2;
}

std::optional<long long> wholeNumber(const std::string& text, long long min, long long max) {
    // Texts over twelve characters are refused before parsing, whatever min and max allow; e.g.
    // with min 1 and max 10, "7" gives 7 and "11" gives nullopt.
    if (text.size() > 12) return std::nullopt;
    const auto value = readDecimal<long long>(text);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // With no arguments this is a usage error, so the text goes to err with status 2; an explicit
    // help request prints it to out and succeeds.
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? 2 : 0;
    }
    for (const Command& command : kCommands) {
        if (command.name == args[0]) {
            // The command gets a span over the arguments after its name: {"export", "--count",
            // "5"} passes {"--count", "5"}.
            return command.run(CommandArgs(args).subspan(1), out, err);
        }
    }
    err << "ssc-server: unknown command '" << args[0] << "'\n" << kUsage;
    return 2;
}

}  // namespace sscplan::appserver
