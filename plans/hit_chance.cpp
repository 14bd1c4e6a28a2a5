/*
 * Computes exact hit shares by trying every combination of the digits a plan reads, and turns a
 * share into the chance of a hit over several draws.
 */
#include "plans/hit_chance.h"

#include <cmath>
#include <vector>

namespace sscplan {

double hitShare(const PlanBase& plan, const std::string& prediction) {
    const std::vector<std::int32_t> read = plan.digitsRead();
    DrawDigits digits(kDrawDigitCount, "0");
    std::vector<int> odometer(read.size(), 0);
    std::int64_t cases = 0;
    std::int64_t hits = 0;
    for (;;) {
        for (std::size_t i = 0; i < read.size(); ++i) {
            digits[static_cast<std::size_t>(read[i] - 1)] =
                std::string(1, static_cast<char>('0' + odometer[i]));
        }
        ++cases;
        if (plan.验证预测(digits, prediction)) ++hits;
        std::size_t i = 0;
        while (i < odometer.size() && ++odometer[i] == 10) odometer[i++] = 0;
        if (i == odometer.size()) break;
    }
    return static_cast<double>(hits) / static_cast<double>(cases);
}

double chanceWithin(double share, std::int32_t periods) {
    // A share of 0.1 over 3 periods gives 1 - 0.9³ = 0.271.
    return 1.0 - std::pow(1.0 - share, periods);
}

}  // namespace sscplan
