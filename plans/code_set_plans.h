#pragma once

#include <vector>

#include "plans/plan_base.h"

// The plan kinds whose prediction is a set of digits or numbers.

namespace sscplan {

// 前中后组三复式: eight digits; hit when the last, first or middle three digits are a
// group-three result whose repeated digit is in the set.
class AnyGroupThreePlan final : public ClonablePlan<AnyGroupThreePlan> {
  public:
    AnyGroupThreePlan() : ClonablePlan("前中后组三复式") {}
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

// N 码: codeCount digits for one position.
class PositionCodesPlan final : public ClonablePlan<PositionCodesPlan, DigitPositionPlan> {
  public:
    // A position that names no digit never hits.
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;
    void configure(std::int32_t position, std::int32_t codeCount, const std::string& name);
    std::int32_t codeCount() const { return codeCount_; }

  private:
    std::string drawPrediction() override;

    std::int32_t codeCount_ = 0;
};

// 组六复式: eight digits; hit when the window's digits are all different and in the set.
class GroupSixPlan final : public ClonablePlan<GroupSixPlan, DigitWindowPlan> {
  public:
    // An empty window never hits.
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

// 组三复式: eight digits; the group-three test on the window. Its window is always 4.
class GroupThreePlan final : public ClonablePlan<GroupThreePlan, DigitWindowPlan> {
  public:
    std::int32_t windowLength() const override { return 4; }
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;

  private:
    std::string drawPrediction() override;
};

// 单式: betCount distinct width-digit numbers, ascending, each zero-padded and followed by
// a blank. Always display mode 2.
class StraightSinglePlan final : public ClonablePlan<StraightSinglePlan, DigitWindowPlan> {
  public:
    DisplayMode displayMode() const override { return DisplayMode::kNewestPredictionAtEnd; }
    // An empty window never hits.
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;
    // Negative counts and widths count as 0.
    void configure(std::int32_t start, std::int32_t width, std::int32_t betCount,
                   const std::string& name);
    std::int32_t betCount() const { return betCount_; }

  private:
    // More bets than the generator can reach as distinct numbers (min(10^width, 32768))
    // are held at that number.
    std::string drawPrediction() override;

    std::int32_t betCount_ = 0;
    std::vector<std::int32_t> numbers_;
    std::string builder_;
    std::vector<std::int32_t> powers_;  // 10, 100, ..., 10^(width-1), then 0
};

// 复式: one digit set per position, groups joined by ",". Display mode 1 below width 3.
class StraightCompoundPlan final : public ClonablePlan<StraightCompoundPlan, DigitWindowPlan> {
  public:
    DisplayMode displayMode() const override {
        return width() < 3 ? DisplayMode::kPredictionOnEveryRow
                           : DisplayMode::kNewestPredictionAtEnd;
    }
    bool 验证预测(const DrawDigits& digits, const std::string& prediction) const override;
    // partsText: the per-position digit counts separated by "*" ("5*5"); the width is the
    // number of parts.
    void configure(std::int32_t start, const std::string& partsText, const std::string& name);
    const std::vector<std::int32_t>& partCounts() const { return partCounts_; }

  private:
    std::string drawPrediction() override;

    std::vector<std::int32_t> partCounts_;
};

}  // namespace sscplan
