/*
 * Builds the desktop's plan state without a window. startUpFault screens the settings and draws.
 * StartedPlans then sets up the edition, engine and board and regenerates them, and runBoard
 * returns the box text with any warnings.
 */
#include "tools/commands/board_run.h"

#include <algorithm>

#include "common/random.h"
#include "common/text.h"
#include "plans/plan_spec.h"
#include "tools/commands/options.h"

namespace sscplan::cli {
namespace {

// The edition with the given plan text and the bet range it names.
EditionInfo editionFor(const BoardSettings& settings, std::vector<std::string>& warnings) {
    EditionInfo edition = thisEdition();
    edition.planSpec = settings.planSpec;
    // Start-up goes on after a failed range search, carrying the warning the desktop gives.
    if (!deriveBetRange(edition)) warnings.emplace_back(kBetRangeSearchFailed);
    if (settings.bets && edition.planName.empty()) {
        warnings.push_back("the bet count is ignored: '" + settings.planSpec +
                           "' names no bet-count range");
    }
    return edition;
}

// The bet-count bar's position for a wanted count: held within the range; with a range
// whose minimum exceeds its maximum the minimum is the only position.
std::int32_t heldInRange(std::int32_t bets, const EditionInfo& edition) {
    // For example, with 25-70 a count of 80 gives 70 and 10 gives 25. With a minimum of 30 above a
    // maximum of 20, every count gives 30.
    return std::max(edition.minBets, std::min(bets, edition.maxBets));
}

}  // namespace

std::string startUpFault(const DrawHistory& draws, std::size_t used,
                         const BoardSettings& settings) {
    if (settings.periods < kFewestFormulaPeriods || settings.periods > kMostFormulaPeriods) {
        return "formula periods " + std::to_string(settings.periods) + " outside 1 to 3";
    }
    if (draws.empty()) return "no draws given";
    // Only the `used` newest draws are checked, since those are the ones the run reads; audit
    // passes the whole history size.
    for (std::size_t i = 0; i < std::min(draws.size(), used); ++i) {
        if (!isFiveDigits(draws[i].numbers)) {
            return "draw " + displayPeriod(draws[i]) + ": numbers '" + draws[i].numbers +
                   "' are not five digits 0-9";
        }
    }
    return {};
}

StartedPlans::StartedPlans(const DrawHistory& draws, const BoardSettings& settings,
                           const Clock& clock)
    : edition_(editionFor(settings, warnings_)),
      engine_(clock, prototypes_),
      board_(engine_, draws, clock, events_, edition_.planName,
             [periods = settings.periods] { return periods; }) {
    seedRandom(1);
    loadPlanSpecs(engine_, edition_.planSpec);
    // The engine parameters are set before the board attaches and regenerates, so the first
    // regeneration already runs with them.
    engine_.setMaxLines(0);
    engine_.setTargetHitPercent(80);
    engine_.setResetOnMisses(0);
    board_.attach(box_, edition_.planSpec);
    board_.regenerate(settings.periods);
    if (!edition_.planName.empty()) {
        const std::int32_t wanted =
            settings.bets.value_or(textToInt(defaultBetCountText(edition_)));
        board_.applyBetCount(heldInRange(wanted, edition_));
    }
}

BoardOutcome runBoard(const DrawHistory& draws, const BoardSettings& settings, const Clock& clock) {
    BoardOutcome outcome;
    outcome.error = startUpFault(draws, kBoardDraws, settings);
    if (!outcome.error.empty()) return outcome;
    const StartedPlans plans(draws, settings, clock);
    outcome.ok = true;
    outcome.planBoxText = plans.planBoxText();
    outcome.warnings = plans.warnings();
    return outcome;
}

}  // namespace sscplan::cli
