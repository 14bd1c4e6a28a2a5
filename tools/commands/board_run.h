#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/edition.h"
#include "draws/draw_record.h"
#include "plans/plan_board.h"
#include "plans/plan_engine.h"
#include "plans/plan_prototypes.h"
#include "platform/clock.h"
#include "platform/ports.h"

namespace sscplan::cli {

// What the plan box is to show: the plan specification, the formula period count and the
// bet count, as the desktop's settings give them.
struct BoardSettings {
    std::string planSpec;              // the shown plan's plan text
    std::int32_t periods = 3;          // formula periods, 1 to 3
    std::optional<std::int32_t> bets;  // nullopt: the middle of the range (47 for 25-70)
};

inline constexpr std::int32_t kFewestFormulaPeriods = 1;
inline constexpr std::int32_t kMostFormulaPeriods = 3;
// The draws a regeneration reads: the newest and the 49 replayed before it.
inline constexpr std::size_t kBoardDraws = 50;

struct BoardOutcome {
    bool ok = false;
    std::string planBoxText;            // when ok: the plan box's text, "\r\n" line breaks
    std::vector<std::string> warnings;  // when ok: what the desktop would have told the user
    std::string error;                  // when not ok: why nothing was computed
};

// Why the desktop's start-up cannot run over `draws` (newest first) with `settings`, or
// the empty text: periods outside 1 to 3, no draws, or a draw among the `used` newest
// whose numbers are not five digits 0-9.
std::string startUpFault(const DrawHistory& draws, std::size_t used, const BoardSettings& settings);

// A plan box without a window: keeps the last text it was given.
class TextPlanBox final : public PlanBox {
  public:
    void setText(const std::string& text) override { text_ = text; }
    void placeCaretAtEnd() override {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The desktop's plans right after start-up over `draws` (newest first): the plans of
// settings.planSpec registered with the engine's start-up parameters, regenerated with
// settings.periods and, when the plan text names a bet-count range, the shown plan
// registered again with the bet count held within that range (and so with the hit target
// the desktop uses). The generator is reset to the state of a new process first, so equal
// inputs and a clock that stands still give equal text. startUpFault must be empty.
class StartedPlans {
  public:
    StartedPlans(const DrawHistory& draws, const BoardSettings& settings, const Clock& clock);
    StartedPlans(const StartedPlans&) = delete;
    StartedPlans& operator=(const StartedPlans&) = delete;

    PlanEngine& engine() { return engine_; }
    const std::string& planBoxText() const { return box_.text(); }
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    std::vector<std::string> warnings_;
    EditionInfo edition_;
    PlanPrototypes prototypes_;
    PlanEngine engine_;
    NoEventPump events_;
    PlanBoard board_;
    TextPlanBox box_;
};

// The plan box text after start-up: startUpFault over the 50 newest draws, then
// StartedPlans.
BoardOutcome runBoard(const DrawHistory& draws, const BoardSettings& settings, const Clock& clock);

}  // namespace sscplan::cli
