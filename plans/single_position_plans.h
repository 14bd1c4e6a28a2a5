#pragma once

#include "plans/plan_base.h"

// The plan kinds whose prediction is one value.

namespace sscplan {

// 五星独胆: one digit; hit when it occurs anywhere in the draw.
class FiveStarSingleDigitPlan final : public ClonablePlan<FiveStarSingleDigitPlan> {
  public:
    FiveStarSingleDigitPlan() : ClonablePlan("五星独胆") {}
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

// 五星和值单双: "单" or "双" for the parity of the sum of the five digits.
class SumOddEvenPlan final : public ClonablePlan<SumOddEvenPlan> {
  public:
    SumOddEvenPlan() : ClonablePlan("五星和值单双") {}
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

// 五星和值大小: "小" for a sum of 22 or less, else "大".
class SumBigSmallPlan final : public ClonablePlan<SumBigSmallPlan> {
  public:
    SumBigSmallPlan() : ClonablePlan("五星和值大小") {}
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

// "单" or "双" for the parity of the digit at a position code (0 reads as 0: even).
class PositionOddEvenPlan final : public ClonablePlan<PositionOddEvenPlan, DigitPositionPlan> {
  public:
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

// "小" for a digit of 4 or less at a position code, else "大".
class PositionBigSmallPlan final : public ClonablePlan<PositionBigSmallPlan, DigitPositionPlan> {
  public:
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

}  // namespace sscplan
