/*
 * Implements the board subcommand. prepareRun parses the options and loads the draws, asking a
 * server for up to 50. runBoard rebuilds the plan box as the desktop does at start-up, and the box
 * text is printed as it stands. Warnings and errors reach err through reportOutcome, and a refused
 * run exits with kBadUsage.
 */
#include <memory>
#include <string>

#include "tools/command.h"
#include "tools/commands/board_run.h"
#include "tools/commands/draws_request.h"
#include "tools/commands/options.h"

namespace sscplan::cli {
namespace {

constexpr std::string_view kName = "board";

int runBoardCommand(Arguments args, std::ostream& out, std::ostream& err) {
    int status = kOk;
    // kBoardDraws is the count a regeneration reads, so a server fetch asks for no more draws than
    // are used.
    const std::optional<RequestedRun> run = prepareRun(args, kName, kBoardDraws, err, status);
    if (!run) return status;
    const BoardOutcome outcome = runBoard(run->draws, run->settings, *run->clock);
    // runBoard refuses only what startUpFault refuses: bad periods, no draws, or a malformed draw
    // among the 50 newest. The help counts all of these as bad input, status 2.
    if (!reportOutcome(err, kName, *run, outcome.ok, outcome.error, outcome.warnings)) {
        return kBadUsage;
    }
    // No line break is added, since the help promises the box text exactly as it is, ending
    // without a break.
    out << outcome.planBoxText;
    return kOk;
}

// The help states the defaults that readDrawsRequest and StartedPlans apply: the edition's plan
// text, three formula periods, and the middle of the bet range, truncated.
const std::string kHelp =
    "Prints the text that the desktop's plan box shows right after start-up, computed\n"
    "from the draws in FILE the way start-up computes it: the plans of SPEC are\n"
    "registered, the 49 older draws are replayed oldest first (each with the draw that\n"
    "followed it known), the newest draw is fed live, and, when SPEC names a bet-count\n"
    "range such as 25-70, the shown plan is registered again with the bet count and\n"
    "rebuilt. The generator starts as in a new process, so with --uptime-ms the output\n"
    "is the same on every run.\n"
    "\n"
    "Options:\n"
    "  --draws FILE    the draws, newest first, one per line:\n"
    "                  date,periodNo,drawTime,numbers,seedValue (UTF-8; blank lines and\n"
    "                  lines starting with # are skipped). The 50 newest are used; with\n"
    "                  fewer, all are. Every used draw needs five digits 0-9.\n"
    "  --server URL    instead of --draws: the 50 most recent draws from the application\n"
    "                  server whose initialisation address is URL (as 'sscplan fetch').\n"
    "                  Exactly one of --draws and --server is given.\n"
    "  --spec SPEC     the plan specification (default \"后二单式25-70注\"); the plan named\n"
    "                  SPEC is the one shown. A SPEC with 注 but no range prints the\n"
    "                  warning 正则搜索失败！ and goes on without a bet count.\n"
    "  --periods N     formula periods, how many periods one prediction stays open:\n"
    "                  1, 2 or 3 (default 3).\n"
    "  --bets N        the bet count when SPEC names a range: a decimal integer, held\n"
    "                  within the range as the bet-count bar holds it (default: the middle\n"
    "                  of the range, truncated: 47 for 25-70). Ignored, with a warning,\n"
    "                  when SPEC names no range.\n"
    "  --uptime-ms N   milliseconds since system start that every read of the uptime\n"
    "                  gives, 0 to 4294967295 (default: the real uptime, which changes\n"
    "                  the replayed predictions from run to run).\n"
    "  Each option may be written --name VALUE or --name=VALUE, at most once.\n"
    "\n"
    "Output: the plan box text exactly as it is: the plan rows, a blank line and the\n"
    "statistics line, with CRLF line breaks, ending with 彩票有风险，投注需谨慎！ and no\n"
    "line break after it. Warnings go to stderr.\n"
    "\n"
    "Exit status: 0 printed; 1 the server could not be reached or refused; 2 bad\n"
    "arguments, or FILE unreadable or holding a bad line or draw (the message is on\n"
    "stderr).\n";

// Registers the command during static initialisation with its synopsis, help and run function.
const CommandRegistration kRegistration(
    {kName,
     "board (--draws FILE | --server URL) [--spec SPEC] [--periods N] [--bets N] [--uptime-ms N]",
     kHelp, runBoardCommand});

}  // namespace
}  // namespace sscplan::cli
