#include "plans/single_position_plans.h"

#include "common/random.h"
#include "common/text.h"

namespace sscplan {
namespace {

constexpr const char* kOdd = "单";
constexpr const char* kEven = "双";
constexpr const char* kSmall = "小";
constexpr const char* kBig = "大";

std::string drawOddEven() { return randomBetween(1, 2) == 1 ? kOdd : kEven; }
std::string drawBigSmall() { return randomBetween(1, 2) == 1 ? kSmall : kBig; }

std::string oddEvenOf(std::int32_t value) { return value % 2 != 0 ? kOdd : kEven; }

std::int32_t digitSum(const DrawDigits& digits) {
    std::int32_t sum = 0;
    for (std::int32_t position = 1; position <= 5; ++position) {
        sum += textToInt(digitAt(digits, position));
    }
    return sum;
}

}  // namespace

std::string FiveStarSingleDigitPlan::drawPrediction() {
    return std::to_string(randomBetween(0, 9));
}

bool FiveStarSingleDigitPlan::验证预测(const DrawDigits& digits,
                                       const std::string& prediction) const {
    for (const std::string& digit : digits) {
        if (digit == prediction) return true;
    }
    return false;
}

std::string SumOddEvenPlan::drawPrediction() { return drawOddEven(); }

bool SumOddEvenPlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    return prediction == oddEvenOf(digitSum(digits));
}

std::string SumBigSmallPlan::drawPrediction() { return drawBigSmall(); }

bool SumBigSmallPlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    return prediction == (digitSum(digits) <= 22 ? kSmall : kBig);
}

std::string PositionOddEvenPlan::drawPrediction() { return drawOddEven(); }

bool PositionOddEvenPlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    return prediction == oddEvenOf(textToInt(digit(digits)));
}

std::string PositionBigSmallPlan::drawPrediction() { return drawBigSmall(); }

bool PositionBigSmallPlan::验证预测(const DrawDigits& digits, const std::string& prediction) const {
    return prediction == (textToInt(digit(digits)) <= 4 ? kSmall : kBig);
}

}  // namespace sscplan
