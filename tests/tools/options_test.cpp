/*
 * Tests the CLI's number parsers and its option reader. parseInt32 and parseUint32 must take only
 * ASCII decimal text with an optional sign, and must fail rather than wrap on anything out of
 * range. readCommandOptions must take both "--name value" and "--name=value" and keep positional
 * words in order, treating everything after "--" as positional. Each of its errors must name the
 * option at fault.
 */
#include "tools/commands/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sscplan::cli {
namespace {

TEST(CliNumbers, Int32AcceptsOnlyAWholeDecimalNumberInRange) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Leading zeros and one sign are accepted; spaces, fractions, hex and full-width digits are
    // not. 2147483648 is one above INT32_MAX and -2147483649 one below INT32_MIN, so both are
    // refused.
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"+7", 7},
        {"-1", -1},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseInt32(c.text), c.value) << "'" << c.text << "'";
}

TEST(CliNumbers, Uint32RefusesNegativeNumbersInsteadOfWrapping) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // Even "-0" is refused: no minus sign is taken at all, so "-1" cannot wrap to 4294967295.
    const Case cases[] = {
        {"0", 0u},
        {"+5", 5u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseUint32(c.text), c.value) << "'" << c.text << "'";
}

// sscplan's conventions and messages over the shared reader.
struct Parsed {
    OptionReading reading;
    std::string error;
    std::optional<std::string> value(std::string_view name) const { return reading.valueOf(name); }
};

Parsed parse(const std::vector<std::string>& args) {
    // Only --a and --b are known, and each takes a value.
    static constexpr OptionRule kKnown[] = {{"--a"}, {"--b"}};
    Parsed parsed;
    parsed.reading = readCommandOptions(args, kKnown, parsed.error);
    return parsed;
}

TEST(CliOptions, ReadsBothValueFormsAndKeepsPositionalOrder) {
    // "--b=two=2" splits at its first '=' only, and the "--a" after "--" is a positional word, not
    // the option.
    const auto parsed = parse({"x", "--a", "1", "y", "--b=two=2", "--", "--a"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.value("--a"), "1");
    EXPECT_EQ(parsed.value("--b"), "two=2");
    EXPECT_EQ(parsed.reading.positional, (std::vector<std::string>{"x", "y", "--a"}));
}

TEST(CliOptions, AcceptsAnEmptyValueOnlyInTheEqualsForm) {
    const auto parsed = parse({"--a="});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.value("--a"), "");
    // In the separate form a following word that is itself an option is not taken as the value,
    // but after '=' even "--b" is a value.
    EXPECT_EQ(parse({"--a", "--b", "1"}).error, "option --a needs a value");
    EXPECT_EQ(parse({"--a=--b"}).value("--a"), "--b");
}

TEST(CliOptions, NamesTheFaultyOption) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // A repeated option is an error even when the two uses take different forms.
    const Case cases[] = {
        {{"--c", "1"}, "unknown option '--c'"},
        {{"--c=1"}, "unknown option '--c'"},
        {{"--a"}, "option --a needs a value"},
        {{"--b", "1", "--a"}, "option --a needs a value"},
        {{"--a", "1", "--a=2"}, "option --a given more than once"},
    };
    // The first argument labels a failing case.
    for (const Case& c : cases) EXPECT_EQ(parse(c.args).error, c.error) << c.args.front();
}

}  // namespace
}  // namespace sscplan::cli
