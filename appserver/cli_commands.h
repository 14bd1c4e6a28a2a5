#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"
#include "platform/clock.h"

// The ssc-server commands behind runCli, each reading its own options, and what they share.

namespace sscplan::appserver {

// The arguments after the command's name.
using CommandArgs = std::span<const std::string>;

int runServeCommand(CommandArgs args, std::ostream& out, std::ostream& err);
int runImportCommand(CommandArgs args, std::ostream& out, std::ostream& err);
int runAddCommand(CommandArgs args, std::ostream& out, std::ostream& err);
// import and add reading the time from `clock` (the others: the system's clock).
int runImportCommand(CommandArgs args, std::ostream& out, std::ostream& err, const Clock& clock);
int runAddCommand(CommandArgs args, std::ostream& out, std::ostream& err, const Clock& clock);
int runExportCommand(CommandArgs args, std::ostream& out, std::ostream& err);

// The options each command reads.
std::vector<OptionRule> serveOptions();
std::vector<OptionRule> importOptions();
std::vector<OptionRule> addOptions();
std::vector<OptionRule> exportOptions();

// Each command with the options it reads: what --help names.
struct CommandOptions {
    std::string_view command;
    std::vector<OptionRule> options;
};
std::vector<CommandOptions> everyCommandOptions();

// ssc-server's options: an option may be repeated (what that means is the command's to
// say), "--name VALUE" takes the next word whatever it is, and "--" is no option.
inline constexpr OptionSyntax kServerOptionSyntax{};

// Every command's store: --db, else defaultStorePath().
inline constexpr OptionRule kDbOption{"--db"};
std::string storeAddress(const OptionReading& reading);

// The message of a fault of the reading ("unknown option --x for COMMAND", ...).
std::string optionFaultText(const OptionReading& reading, std::string_view command);

// Writes "ssc-server COMMAND: MESSAGE" and gives the bad-usage status.
int usageError(std::ostream& err, std::string_view command, std::string_view message);

// A decimal number of at most twelve digits within min ... max.
std::optional<long long> wholeNumber(const std::string& text, long long min, long long max);

}  // namespace sscplan::appserver
