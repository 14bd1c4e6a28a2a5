/*
 * Implements PlanBase's defaults and the position and window arithmetic the plan kinds share.
 * 取下期预测 reseeds the process-wide generator through seedGenerator and then calls the kind's
 * drawPrediction, so a prediction depends only on the seed and the plan's configuration. The base
 * versions report misuse through the message port and answer empty or false. positionElement and
 * windowElements turn position codes into 1-based elements, and digitAt, digitWindow and the
 * digitsRead overrides build on them.
 */
#include "plans/plan_base.h"

#include <algorithm>

#include "common/random.h"
#include "platform/ports.h"

namespace sscplan {

std::unique_ptr<PlanBase> PlanBase::clone() const {
    return std::unique_ptr<PlanBase>(new PlanBase(*this));
}

std::string PlanBase::取下期预测(std::int32_t seed) {
    // Seeding must come first, because drawPrediction reads the generator; this order ties each
    // seed to one prediction.
    seedGenerator(seed);
    return drawPrediction();
}

void PlanBase::seedGenerator(std::int32_t seed) { seedRandom(seed); }

std::string PlanBase::drawPrediction() {
    if (messages_ != nullptr) messages_->inform(kPredictCalledOnInterface);
    return {};
}

bool PlanBase::验证预测(const DrawDigits&, const std::string&) const {
    if (messages_ != nullptr) messages_->inform(kVerifyCalledOnInterface);
    return false;
}

// The base reads every digit, so hitShare tries all 100,000 draws for it.
std::vector<std::int32_t> PlanBase::digitsRead() const { return {1, 2, 3, 4, 5}; }

void DigitPositionPlan::configure(std::int32_t position, const std::string& name) {
    position_ = position;
    setName(name);
}

void DigitWindowPlan::configure(std::int32_t start, std::int32_t width, const std::string& name) {
    start_ = start;
    width_ = width;
    setName(name);
}

std::int32_t positionElement(std::int32_t position, std::size_t size) {
    const auto count = static_cast<std::int64_t>(size);
    std::int64_t element = position;
    if (position == 0) return 0;
    // With size 5, -1 becomes 5 and -5 becomes 1, while -6 and 6 fall outside and give 0. The
    // int64 arithmetic keeps position + count + 1 from overflowing.
    if (position < 0) element = position + count + 1;
    if (element < 1 || element > count) return 0;
    return static_cast<std::int32_t>(element);
}

std::vector<std::int32_t> windowElements(std::int32_t start, std::int32_t width, std::size_t size) {
    std::vector<std::int32_t> elements;
    if (start == 0 || width <= 0) return elements;
    // A negative start counts from 6 whatever the size: start -1 with width 3 gives first 3 and
    // elements 3, 4, 5. Start 4 with width 3 gives 4 and 5, and element 6 is dropped.
    const std::int64_t first =
        start > 0 ? std::int64_t{start} : std::int64_t{start} + 6 - width + 1;
    for (std::int64_t element = first; element < first + width; ++element) {
        if (element >= 1 && element <= static_cast<std::int64_t>(size)) {
            elements.push_back(static_cast<std::int32_t>(element));
        }
    }
    return elements;
}

std::string digitAt(const DrawDigits& digits, std::int32_t position) {
    const std::int32_t element = positionElement(position, digits.size());
    return element != 0 ? digits[static_cast<std::size_t>(element - 1)] : std::string();
}

std::string digitWindow(const DrawDigits& digits, std::int32_t start, std::int32_t width) {
    std::string window;
    for (const std::int32_t element : windowElements(start, width, digits.size())) {
        window += digits[static_cast<std::size_t>(element - 1)];
    }
    return window;
}

std::string drawDigitSet(std::int32_t count) {
    // The count is clamped, so at most all ten digits are wanted and the loop can end.
    const std::int32_t wanted = std::clamp(count, 0, 10);
    std::string set;
    while (static_cast<std::int32_t>(set.size()) < wanted) {
        const char digit = static_cast<char>('0' + randomBetween(0, 9));
        // A 0 is rejected only while the set is empty. After sorting, a later 0 still leads, so
        // drawing 5 and then 0 gives "05".
        if (set.empty() && digit == '0') continue;
        if (set.find(digit) != std::string::npos) continue;
        set += digit;
    }
    std::sort(set.begin(), set.end());
    return set;
}

}  // namespace sscplan
