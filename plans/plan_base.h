#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sscplan {

class MessageBoxes;

// The digits of one draw: five one-character texts, the first drawn digit first.
using DrawDigits = std::vector<std::string>;

// How the engine writes an entry's rows.
enum class DisplayMode : std::int32_t {
    // Every row with its prediction in 【】.
    kPredictionOnEveryRow = 1,
    // Every row with its result only; the newest prediction once at the end.
    kNewestPredictionAtEnd = 2,
};

// The interface of every plan kind. A plan answers two questions: what to bet for the
// coming period (取下期预测, from a seed alone) and whether a prediction hit a draw
// (验证预测). Window length, display mode and name are plain properties that the engine
// copies when the plan is registered.
//
// A plain PlanBase is no plan: its drawing and 验证预测 tell the user so through the
// message port (when one is set) and answer the empty text and false.
class PlanBase {
  public:
    PlanBase() = default;
    virtual ~PlanBase() = default;

    // A deep copy with every field and the message port.
    virtual std::unique_ptr<PlanBase> clone() const;

    // Periods one prediction stays open (1 = a single period).
    virtual std::int32_t windowLength() const { return 3; }
    virtual DisplayMode displayMode() const { return DisplayMode::kPredictionOnEveryRow; }
    // A kind's own name, or the name a plan text item configured it with.
    const std::string& name() const { return name_; }

    // Seeds the process-wide generator with `seed` once, then draws the kind's prediction:
    // the same seed and configuration always give the same prediction.
    std::string 取下期预测(std::int32_t seed);
    // True when `prediction` hit the draw `digits`. No side effects.
    virtual bool 验证预测(const DrawDigits& digits, const std::string& prediction) const;
    // The draw's digits (1 = first) that 验证预测 reads; the others never change its answer.
    // All five unless a kind knows better.
    virtual std::vector<std::int32_t> digitsRead() const;

    // Where the interface messages go; nullptr shows nothing. Not owned.
    void setMessageBoxes(MessageBoxes* messages) { messages_ = messages; }

  protected:
    explicit PlanBase(std::string name) : name_(std::move(name)) {}
    PlanBase(const PlanBase&) = default;
    PlanBase& operator=(const PlanBase&) = default;

    void setName(const std::string& name) { name_ = name; }

  private:
    // Sets the generator's state to `seed`. Only a test double watching the seeds replaces
    // it, to leave the generator as the engine left it.
    virtual void seedGenerator(std::int32_t seed);
    // The kind's prediction, drawn from the generator just seeded.
    virtual std::string drawPrediction();

    std::string name_;
    MessageBoxes* messages_ = nullptr;
};

inline constexpr const char* kPredictCalledOnInterface =
    "错误！接口类函数 取下期预测（） 被直接调用";
inline constexpr const char* kVerifyCalledOnInterface = "错误！接口类函数 验证预测 被直接调用";

// Gives a kind its clone: a copy of the whole kind through its own copy constructor.
template <class Kind, class Base = PlanBase>
class ClonablePlan : public Base {
  public:
    using Base::Base;
    std::unique_ptr<PlanBase> clone() const override {
        return std::make_unique<Kind>(static_cast<const Kind&>(*this));
    }
};

// Routines shared by the kinds.

inline constexpr std::int32_t kDrawDigitCount = 5;

// The element (1 to `size`) that position code `position` names, 0 when none; see digitAt.
std::int32_t positionElement(std::int32_t position, std::size_t size = kDrawDigitCount);
// The elements (1 to `size`) that a window reads, in order; see digitWindow.
std::vector<std::int32_t> windowElements(std::int32_t start, std::int32_t width,
                                         std::size_t size = kDrawDigitCount);
// The element a position code names, as a list: empty when it names none.
inline std::vector<std::int32_t> positionElements(std::int32_t position) {
    const std::int32_t element = positionElement(position);
    return element != 0 ? std::vector<std::int32_t>{element} : std::vector<std::int32_t>{};
}

// Position code p: p > 0 names digit p from the front, p < 0 digit p + 6 (for five digits)
// from the back, 0 names none. A code that names no element gives the empty text.
std::string digitAt(const DrawDigits& digits, std::int32_t position);

// `width` adjacent digits joined: start > 0 from element start onwards; start < 0 ending
// at element start + 6 (−1 ends at the last digit); start 0 the empty text. Elements
// outside the draw contribute nothing.
std::string digitWindow(const DrawDigits& digits, std::int32_t start, std::int32_t width);

// `count` distinct digits drawn from the generator (a first 0 is discarded), ascending,
// no separator. Counts below 0 give the empty text, above 10 are held at 10.
std::string drawDigitSet(std::int32_t count);

// The kinds that read one digit, named by a position code.
class DigitPositionPlan : public PlanBase {
  public:
    std::vector<std::int32_t> digitsRead() const override { return positionElements(position_); }
    // Stores the position code and the plan's name.
    void configure(std::int32_t position, const std::string& name);
    std::int32_t position() const { return position_; }

  protected:
    std::string digit(const DrawDigits& digits) const { return digitAt(digits, position_); }

  private:
    std::int32_t position_ = 0;
};

// The kinds that read `width` adjacent digits from a start code (see digitWindow).
class DigitWindowPlan : public PlanBase {
  public:
    std::vector<std::int32_t> digitsRead() const override { return windowElements(start_, width_); }
    // Stores the window and the plan's name.
    void configure(std::int32_t start, std::int32_t width, const std::string& name);
    std::int32_t start() const { return start_; }
    std::int32_t width() const { return width_; }

  protected:
    std::string window(const DrawDigits& digits) const {
        return digitWindow(digits, start_, width_);
    }

  private:
    std::int32_t start_ = 0;
    std::int32_t width_ = 0;
};

}  // namespace sscplan
