/*
 * Implements the audit subcommand. prepareRun parses the options and loads the draws, asking a
 * server for up to 1,000. runAudit replays them, and the result is printed as one tab-separated
 * table. Failures before the run keep the status that prepareRun chose, while a run that runAudit
 * refuses exits with kBadUsage after reportOutcome has written the reason to err. Each plan gives
 * three lines under a single header: shown, unchosen and chance.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "tools/command.h"
#include "tools/commands/audit_run.h"
#include "tools/commands/draws_request.h"
#include "tools/commands/options.h"

namespace sscplan::cli {
namespace {

constexpr std::string_view kName = "audit";
// The most draws one select_draw request gives.
constexpr std::size_t kServerDraws = 1000;

// Formats a percent with two decimals, as the rate column needs: 47.5 gives "47.50", and a record
// with no rows gives "0.00" because ratePercent returns 0 then.
std::string percentText(double percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", percent);
    return text;
}

// Writes one row in the header's column order: plan, record kind, settled rows, hits, misses and
// rate. Rows is hits plus misses, so open rows never show.
void printRecord(std::ostream& out, const std::string& plan, std::string_view record,
                 const AuditRecord& counts) {
    out << plan << '\t' << record << '\t' << counts.rows << '\t' << counts.hits << '\t'
        << counts.misses << '\t' << percentText(counts.ratePercent()) << '\n';
}

int runAuditCommand(Arguments args, std::ostream& out, std::ostream& err) {
    int status = kOk;
    // On failure prepareRun has already written the message and set status to kBadUsage or
    // kFailed, so the status is only passed on.
    const std::optional<RequestedRun> run = prepareRun(args, kName, kServerDraws, err, status);
    if (!run) return status;
    const AuditOutcome outcome = runAudit(run->draws, run->settings, *run->clock);
    // runAudit's refusals, such as too few draws or a malformed draw, count as bad input, matching
    // exit status 2 in the help.
    if (!reportOutcome(err, kName, *run, outcome.ok, outcome.error, outcome.warnings)) {
        return kBadUsage;
    }
    out << "plan\trecord\trows\thits\tmisses\trate\n";
    for (const PlanAudit& plan : outcome.plans) {
        printRecord(out, plan.name, "shown", plan.shown);
        printRecord(out, plan.name, "unchosen", plan.unchosen);
        // The chance line has no rows, hits or misses of its own, so those columns hold dashes and
        // only the rate is filled.
        out << plan.name << "\tchance\t-\t-\t-\t" << percentText(plan.chancePercent) << '\n';
    }
    return kOk;
}

const std::string kHelp =
    "Sets the desktop's plan statistics beside an honest record. Every draw of FILE is\n"
    "replayed, oldest first, for every plan that SPEC registers, with the desktop's\n"
    "settings, three ways:\n"
    "  shown     the desktop's own replay: for each row the engine tries up to ten\n"
    "            candidate predictions, knowing the draw to come, so that the record\n"
    "            approaches its hit target;\n"
    "  unchosen  the same replay taking the first candidate every time, never looking\n"
    "            at the draw to come;\n"
    "  chance    what the dice alone give: for each settled unchosen row, the exact\n"
    "            share p of all 100,000 draws that count as a hit for its prediction,\n"
    "            as 1 - (1 - p)^k for the k periods the row is open, averaged.\n"
    "\n"
    "Options:\n"
    "  --draws FILE    the draws, newest first, one per line:\n"
    "                  date,periodNo,drawTime,numbers,seedValue (as 'sscplan board').\n"
    "                  Every draw is used and needs five digits 0-9.\n"
    "  --server URL    instead of --draws: the 1,000 most recent draws from the\n"
    "                  application server whose initialisation address is URL.\n"
    "  --spec SPEC     the plan specification (default \"后二单式25-70注\").\n"
    "  --periods N     formula periods: 1, 2 or 3 (default 3).\n"
    "  --bets N        the bet count when SPEC names a range, held within it as the\n"
    "                  desktop holds it (default: the middle of the range); it sets the\n"
    "                  hit target the shown replay aims at (bets + 20 percent).\n"
    "  --uptime-ms N   milliseconds since system start that every read of the uptime\n"
    "                  gives (default: the real uptime, which changes the replayed\n"
    "                  predictions from run to run).\n"
    "\n"
    "Output: tab-separated, a header line 'plan record rows hits misses rate', then three\n"
    "lines per plan (shown, unchosen, chance). Rates are percent with two decimals; rows\n"
    "still open at the end are not counted.\n"
    "\n"
    "Exit status: 0 printed; 1 the server could not be reached or refused; 2 bad\n"
    "arguments, FILE unreadable or holding a bad draw, or too few draws for one settled\n"
    "row (the message is on stderr).\n";

// Registers the command during static initialisation. The synopsis shows that exactly one of
// --draws and --server is required.
const CommandRegistration kRegistration(
    {kName,
     "audit (--draws FILE | --server URL) [--spec SPEC] [--periods N] [--bets N] [--uptime-ms N]",
     kHelp, runAuditCommand});

}  // namespace
}  // namespace sscplan::cli
