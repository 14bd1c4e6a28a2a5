/*
 * Computes the audit. After the start-up checks, one StartedPlans engine replays every draw twice:
 * first letting the engine choose among candidates, then always taking the first candidate. After
 * each replay it copies every plan's rows. The rows become hit and miss counts per plan, and the
 * unchosen rows also give the mean chance of the dice, built from each prediction's hit share and
 * the periods the row stayed open.
 */
#include "tools/commands/audit_run.h"

#include <algorithm>
#include <map>

#include "common/random.h"
#include "common/text.h"
#include "plans/hit_chance.h"

namespace sscplan::cli {
namespace {

constexpr std::int32_t kPeriodsPerDay = 120;

// Every entry's rows after a replay of all draws, in entry order.
std::vector<PlanEntry> replayEvery(PlanEngine& engine, const DrawHistory& draws, const Clock& clock,
                                   PlanEngine::CandidateChoice choice) {
    engine.setCandidateChoice(choice);
    // Reseeding and clearing make the two replays comparable: each starts from the same generator
    // state, with no lines left over from start-up or the earlier replay.
    seedRandom(1);
    engine.clearAllLines();
    // Draws are newest first, so counting k down feeds the oldest draw first, each with the
    // numbers of the draw that followed it, draws[k - 1]. With a single draw the loop body never
    // runs.
    for (std::size_t k = draws.size() - 1; k >= 1; --k) {
        const DrawRecord& draw = draws[k];
        engine.feedDraw(enginePeriod(draw), draw.numbers, draw.seedValue, draws[k - 1].numbers);
    }
    // The newest draw is fed live: its seed is the clock's uptime wrapped to 32 bits, and no
    // following numbers are known.
    engine.feedDraw(enginePeriod(draws[0]), draws[0].numbers,
                    wrapToInt32(std::int64_t{clock.uptimeMs()}), "");
    std::vector<PlanEntry> entries(static_cast<std::size_t>(engine.planCount()));
    for (std::int32_t i = 1; i <= engine.planCount(); ++i) {
        engine.copyEntry(i, entries[static_cast<std::size_t>(i - 1)]);
    }
    return entries;
}

bool settled(const PlanLine& line) { return line.status != LineStatus::kOpen; }

AuditRecord recordOf(const std::vector<PlanLine>& lines) {
    AuditRecord record;
    for (const PlanLine& line : lines) {
        if (line.status == LineStatus::kHit) ++record.hits;
        if (line.status == LineStatus::kMissed) ++record.misses;
    }
    record.rows = record.hits + record.misses;
    return record;
}

// The periods a row is open for, counted as the engine settles it: up to its end period,
// across the day's end (a row that would pass period 120 ends at 001).
std::int32_t periodsOpen(const PlanLine& line) {
    const std::int32_t span = textToInt(line.endPeriod) - textToInt(line.startPeriod);
    // The double modulo keeps the span within 0 to 119 across the day's end. For example, start
    // 118 and end 002 give a span of -116, which becomes 4, so the row is open 5 periods.
    return (span % kPeriodsPerDay + kPeriodsPerDay) % kPeriodsPerDay + 1;
}

// The mean chance of the dice over the settled rows; each prediction is counted once.
double chancePercent(const PlanBase& plan, const std::vector<PlanLine>& lines) {
    std::map<std::string, double> shares;
    double sum = 0;
    std::int32_t rows = 0;
    for (const PlanLine& line : lines) {
        if (!settled(line)) continue;
        // Each distinct prediction's hit share is computed once and cached in shares, because the
        // same prediction can recur over many rows.
        auto found = shares.find(line.prediction);
        if (found == shares.end()) {
            found = shares.emplace(line.prediction, hitShare(plan, line.prediction)).first;
        }
        sum += chanceWithin(found->second, periodsOpen(line));
        ++rows;
    }
    return rows == 0 ? 0.0 : 100.0 * sum / rows;
}

}  // namespace

AuditOutcome runAudit(const DrawHistory& draws, const BoardSettings& settings, const Clock& clock) {
    AuditOutcome outcome;
    outcome.error = startUpFault(draws, draws.size(), settings);
    if (!outcome.error.empty()) return outcome;
    StartedPlans started(draws, settings, clock);
    PlanEngine& engine = started.engine();
    if (engine.planCount() == 0) {
        outcome.error = "'" + settings.planSpec + "' registers no plan";
        return outcome;
    }
    using Choice = PlanEngine::CandidateChoice;
    std::vector<PlanEntry> shown = replayEvery(engine, draws, clock, Choice::kForWantedOutcome);
    std::vector<PlanEntry> unchosen = replayEvery(engine, draws, clock, Choice::kFirstCandidate);
    // Leaves the engine in the desktop's choosing mode after the first-candidate replay.
    engine.setCandidateChoice(Choice::kForWantedOutcome);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        PlanAudit audit;
        audit.name = shown[i].name;
        audit.shown = recordOf(shown[i].lines);
        audit.unchosen = recordOf(unchosen[i].lines);
        if (audit.shown.rows == 0 || audit.unchosen.rows == 0) {
            outcome.error = "too few draws (" + std::to_string(draws.size()) +
                            ") for a settled row of " + audit.name;
            // A single plan with no settled row in either replay refuses the whole audit. The
            // plans already gathered are dropped and ok stays false.
            outcome.plans.clear();
            return outcome;
        }
        audit.chancePercent = chancePercent(*unchosen[i].plan, unchosen[i].lines);
        audit.shownLines = std::move(shown[i].lines);
        audit.unchosenLines = std::move(unchosen[i].lines);
        outcome.plans.push_back(std::move(audit));
    }
    outcome.ok = true;
    outcome.warnings = started.warnings();
    return outcome;
}

}  // namespace sscplan::cli
