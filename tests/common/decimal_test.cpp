/*
 * Tests readDecimal<T>, which accepts text made only of ASCII digits and gives nullopt for
 * anything else. That includes empty text, signs, spaces, a dot, full-width digits and values
 * beyond T. Leading zeros are accepted, so "007" reads as 7.
 */
#include "common/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace sscplan {
namespace {

TEST(ReadDecimal, TakesDigitsAloneAndRefusesEverythingElse) {
    const struct {
        std::string_view text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"007", 7},
        {"20261211", 20261211},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},  // one past the top: no wrap
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"１２", std::nullopt},  // full-width digits are not decimal digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readDecimal<std::int64_t>(c.text), c.value) << c.text;
    }
}

// Each type is tried at its top value and at one above it, which must give nullopt rather than
// wrap around.
TEST(ReadDecimal, HoldsToTheRangeOfTheAskedType) {
    EXPECT_EQ(readDecimal<std::uint8_t>("255"), std::uint8_t{255});
    EXPECT_EQ(readDecimal<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(readDecimal<int>("2147483647"), 2147483647);
    EXPECT_EQ(readDecimal<int>("2147483648"), std::nullopt);
    EXPECT_EQ(readDecimal<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(readDecimal<std::uint32_t>("4294967296"), std::nullopt);
}

}  // namespace
}  // namespace sscplan
