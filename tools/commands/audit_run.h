#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draws/draw_record.h"
#include "plans/plan_engine.h"
#include "platform/clock.h"
#include "tools/commands/board_run.h"

namespace sscplan::cli {

// Hits and misses of the settled rows of one replay; rows still open are not counted.
struct AuditRecord {
    std::int32_t rows = 0;
    std::int32_t hits = 0;
    std::int32_t misses = 0;
    double ratePercent() const { return rows == 0 ? 0.0 : 100.0 * hits / rows; }
};

// One registered plan replayed over every draw two ways, and the chance of the dice.
struct PlanAudit {
    std::string name;
    std::vector<PlanLine> shownLines;     // the engine choosing among candidates, as the desktop
    std::vector<PlanLine> unchosenLines;  // the first candidate every time
    AuditRecord shown;
    AuditRecord unchosen;
    // The mean over the settled unchosen rows of the exact chance that a row of its
    // periods is hit at least once by random draws, in percent.
    double chancePercent = 0;
};

struct AuditOutcome {
    bool ok = false;
    std::vector<PlanAudit> plans;       // when ok: in the order the plan text registers them
    std::vector<std::string> warnings;  // when ok: what the desktop would have told the user
    std::string error;                  // when not ok: why nothing was computed
};

// Starts the desktop's plans with `settings` (StartedPlans), then replays every draw of
// `draws` (newest first) oldest first, each with its successor known, and the newest live,
// once with candidate choice and once without. Refuses what startUpFault refuses over all
// the draws, a plan text that registers no plan, and draws too few for a plan to
// settle a row in both replays.
AuditOutcome runAudit(const DrawHistory& draws, const BoardSettings& settings, const Clock& clock);

}  // namespace sscplan::cli
