#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/random.h"
#include "plans/plan_base.h"
#include "plans/plan_engine.h"
#include "platform/ports.h"

namespace sscplan {

// Failure messages name the row status and display mode by their numbers.
inline void PrintTo(LineStatus status, std::ostream* out) { *out << static_cast<int>(status); }
inline void PrintTo(DisplayMode mode, std::ostream* out) { *out << static_cast<int>(mode); }

}  // namespace sscplan

namespace sscplan::testing {

// What a ScriptedPlan and its clones saw, and how they answer.
struct PlanScript {
    std::vector<std::int32_t> seeds;             // every 取下期预测 seed, in order
    std::vector<std::uint32_t> generatorStates;  // the generator's state at each of them
    std::vector<std::string> verifiedDigits;     // every 验证预测 draw, digits joined
    // Calls of 取下期预测 (1-based) whose prediction hits; used when hitsWhen is empty.
    std::set<int> hittingCalls;
    // Decides hits by the draw instead, when set.
    std::function<bool(const DrawDigits&)> hitsWhen;
    std::string fixedPrediction;  // when not empty, every prediction; else "try<call>"
};

// A plan whose predictions and outcomes the test controls. Seeds and predictions are
// recorded and the generator is left alone, so the engine's own draws can be observed.
class ScriptedPlan final : public ClonablePlan<ScriptedPlan> {
  public:
    ScriptedPlan(std::shared_ptr<PlanScript> script, std::string name, std::int32_t window = 1,
                 DisplayMode mode = DisplayMode::kPredictionOnEveryRow)
        : ClonablePlan(std::move(name)), script_(std::move(script)), window_(window), mode_(mode) {}
    std::int32_t windowLength() const override { return window_; }
    DisplayMode displayMode() const override { return mode_; }
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override {
        std::string joined;
        for (const std::string& digit : digits) joined += digit;
        script_->verifiedDigits.push_back(joined);
        if (script_->hitsWhen) return script_->hitsWhen(digits);
        for (int call : script_->hittingCalls) {
            if (prediction == "try" + std::to_string(call)) return true;
        }
        return false;
    }

  private:
    void seedGenerator(std::int32_t seed) override {
        script_->seeds.push_back(seed);
        script_->generatorStates.push_back(randomState());
    }
    std::string drawPrediction() override {
        if (!script_->fixedPrediction.empty()) return script_->fixedPrediction;
        return "try" + std::to_string(script_->seeds.size());
    }

    std::shared_ptr<PlanScript> script_;
    std::int32_t window_;
    DisplayMode mode_;
};

// Hits every draw whose first digit is 1.
inline bool firstDigitIsOne(const DrawDigits& digits) {
    return !digits.empty() && digits[0] == "1";
}

// Records every change of the box, and every pump run, in one log.
struct UiLog {
    std::vector<std::string> events;
    std::string text;
};

class FakePlanBox final : public PlanBox {
  public:
    explicit FakePlanBox(UiLog& log) : log_(log) {}
    void setText(const std::string& text) override {
        log_.text = text;
        log_.events.push_back("setText");
    }
    void placeCaretAtEnd() override { log_.events.push_back("caretAtEnd"); }

  private:
    UiLog& log_;
};

class FakeEventPump final : public EventPump {
  public:
    explicit FakeEventPump(UiLog& log) : log_(log) {}
    void runPending() override { log_.events.push_back("runPending"); }

  private:
    UiLog& log_;
};

}  // namespace sscplan::testing
