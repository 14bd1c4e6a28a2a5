/*
 * Draws and checks predictions for the digit-set plan kinds. Each drawPrediction uses the shared
 * drawDigitSet, or for the straight-single kind its own distinct-number draw, from the generator
 * that PlanBase::取下期预测 has just seeded. Each 验证预测 cuts the draw's digits with digitWindow or
 * digitAt and tests them against the prediction text. The straight kinds' configure must run
 * before any draw, because it sizes numbers_ and powers_, or fills partCounts_, which
 * drawPrediction reads.
 */
#include "plans/code_set_plans.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/random.h"
#include "common/text.h"

namespace sscplan {
namespace {

// The number of digits drawn for each group kind's set.
constexpr std::int32_t kGroupSetSize = 8;
// randomBetween yields at most this many distinct values.
constexpr std::int32_t kGeneratorValues = 32768;

bool occursIn(const std::string& prediction, const std::string& digit) {
    // A plain substring test. An empty digit, from a position that names no element, never counts
    // as occurring.
    return !digit.empty() && prediction.find(digit) != std::string::npos;
}

// The first digit of the window that occurs twice is in the set; false when no digit
// repeats.
bool groupThreeHit(const std::string& window, const std::string& prediction) {
    for (std::size_t i = 0; i < window.size(); ++i) {
        // Only the first digit that reappears later is tested. For window "3738", '3' repeats, so
        // the answer is whether '3' is in the set; "123" has no repeat and gives false.
        if (window.find(window[i], i + 1) != std::string::npos) {
            return prediction.find(window[i]) != std::string::npos;
        }
    }
    return false;
}

// Every digit of the window different and in the set.
bool groupSixHit(const std::string& window, const std::string& prediction) {
    const std::vector<std::string> digits = splitCharacters(window);
    if (digits.empty()) return false;
    for (const std::string& digit : digits) {
        // A repeated digit fails at once even when it is in the set. Window "123" hits a set
        // holding 1, 2 and 3, while "113" never hits.
        if (std::count(digits.begin(), digits.end(), digit) >= 2) return false;
        if (!occursIn(prediction, digit)) return false;
    }
    return true;
}

}  // namespace

std::string AnyGroupThreePlan::drawPrediction() { return drawDigitSet(kGroupSetSize); }

bool AnyGroupThreePlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    // For five digits these are elements 3–5, 1–3 and 2–4 (start -2 gives -2 + 6 - 3 + 1 = 2), and
    // a hit in any one counts.
    return groupThreeHit(digitWindow(digits, -1, 3), prediction) ||
           groupThreeHit(digitWindow(digits, 1, 3), prediction) ||
           groupThreeHit(digitWindow(digits, -2, 3), prediction);
}

std::string PositionCodesPlan::drawPrediction() { return drawDigitSet(codeCount_); }

bool PositionCodesPlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    return occursIn(prediction, digit(digits));
}

void PositionCodesPlan::configure(std::int32_t position, std::int32_t codeCount,
                                  const std::string& name) {
    DigitPositionPlan::configure(position, name);
    codeCount_ = codeCount;
}

std::string GroupSixPlan::drawPrediction() { return drawDigitSet(kGroupSetSize); }

bool GroupSixPlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    return groupSixHit(window(digits), prediction);
}

std::string GroupThreePlan::drawPrediction() { return drawDigitSet(kGroupSetSize); }

bool GroupThreePlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    return groupThreeHit(window(digits), prediction);
}

std::string StraightSinglePlan::drawPrediction() {
    // For width 3, largest is 999, so upper is 999, reachable is min(1000, 32768) = 1000, and bets
    // is betCount held at 1000. Width 0 gives upper 0 and at most one bet.
    const double largest = std::trunc(std::pow(10.0, width()) - 1);
    const std::int32_t upper = largest >= std::numeric_limits<std::int32_t>::max()
                                   ? std::numeric_limits<std::int32_t>::max()
                                   : static_cast<std::int32_t>(largest);
    const std::int64_t reachable =
        std::min<std::int64_t>(std::int64_t{upper} + 1, kGeneratorValues);
    const auto bets = static_cast<std::size_t>(std::min<std::int64_t>(betCount_, reachable));

    // Every drawn number is below kGeneratorValues, so one flag per value finds repeats.
    std::vector<bool> taken(kGeneratorValues, false);
    std::size_t filled = 0;
    // Redraws on each repeat until bets distinct values are stored. bets was held to reachable so
    // that that many distinct values exist.
    while (filled < bets) {
        const std::int32_t n = randomBetween(0, upper);
        if (taken[static_cast<std::size_t>(n)]) continue;
        taken[static_cast<std::size_t>(n)] = true;
        numbers_[filled++] = n;
    }
    // Only the first bets slots are sorted. numbers_ was sized to betCount_ by configure, and bets
    // never exceeds it.
    std::sort(numbers_.begin(), numbers_.begin() + static_cast<std::ptrdiff_t>(bets));

    builder_.clear();
    for (std::size_t i = 0; i < bets; ++i) {
        // One '0' is added for each power the number is below. With width 3 (powers 10, 100, 0), 7
        // becomes "007 " and 42 becomes "042 ".
        for (std::size_t p = 0; p + 1 < powers_.size(); ++p) {
            if (numbers_[i] < powers_[p]) builder_ += '0';
        }
        builder_ += std::to_string(numbers_[i]);
        builder_ += ' ';
    }
    return builder_;
}

bool StraightSinglePlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    // The window's digits must appear as one run in the prediction text, so window "042" hits "007
    // 042 ".
    return occursIn(prediction, window(digits));
}

void StraightSinglePlan::configure(std::int32_t start, std::int32_t width, std::int32_t betCount,
                                   const std::string& name) {
    // The width is clamped before the base stores it. numbers_ and powers_ are sized here, so
    // configure must precede any draw.
    DigitWindowPlan::configure(start, std::max(width, 0), name);
    betCount_ = std::max(betCount, 0);
    numbers_.assign(static_cast<std::size_t>(betCount_), 0);
    powers_.assign(static_cast<std::size_t>(this->width()), 0);
    std::int64_t power = 1;
    // Each slot but the last gets 10^(i+1), and the last stays 0. Powers beyond the int32 range
    // are held at its maximum.
    for (std::size_t i = 0; i + 1 < powers_.size(); ++i) {
        power *= 10;
        powers_[i] = power > std::numeric_limits<std::int32_t>::max()
                         ? std::numeric_limits<std::int32_t>::max()
                         : static_cast<std::int32_t>(power);
    }
}

std::string StraightCompoundPlan::drawPrediction() {
    std::string prediction;
    // One set is drawn per part, in order, so parts "5*5" give two five-digit sets joined by ",".
    for (std::size_t i = 0; i < partCounts_.size(); ++i) {
        if (i > 0) prediction += ',';
        prediction += drawDigitSet(partCounts_[i]);
    }
    return prediction;
}

bool StraightCompoundPlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    if (width() <= 0) return false;
    const std::vector<std::string> groups = splitText(prediction, ",");
    const std::vector<std::string> drawn = splitCharacters(window(digits));
    // Group i must contain drawn digit i. Having fewer groups or drawn digits than the width
    // fails.
    for (std::size_t i = 0; i < static_cast<std::size_t>(width()); ++i) {
        if (i >= drawn.size() || i >= groups.size()) return false;
        if (groups[i].find(drawn[i]) == std::string::npos) return false;
    }
    return true;
}

void StraightCompoundPlan::configure(std::int32_t start, const std::string& partsText,
                                     const std::string& name) {
    partCounts_.clear();
    // Each part between "*" is read with textToInt, and the width becomes the number of parts, so
    // "5*5" gives a window of 2.
    for (const std::string& part : splitText(partsText, "*")) {
        partCounts_.push_back(textToInt(part));
    }
    DigitWindowPlan::configure(start, static_cast<std::int32_t>(partCounts_.size()), name);
}

}  // namespace sscplan
