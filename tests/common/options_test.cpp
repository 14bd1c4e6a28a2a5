/*
 * Tests readOptions, which sorts command-line words into named options and positional words under
 * a rule table and one of two syntaxes. Reading stops at the first fault and names the option at
 * fault. Options read before a fault are kept, so a case lists what was read in order, the
 * positional words, and the fault.
 */
#include "common/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sscplan {
namespace {

// The two conventions in use: sscplan's and ssc-server's.
constexpr OptionSyntax kStrict{
    .doubleDashEndsOptions = true, .dashedValueIsMissing = true, .repeatsRefused = true};
// With every switch off, a dashed word after a value option is taken as its value, repeats are
// kept, and "--" is read as an unknown option.
constexpr OptionSyntax kLenient{};

// Rules that don't say otherwise take a value; "--simulate" takes none.
constexpr OptionRule kRules[] = {{"--db"}, {"--count"}, {"--simulate", OptionTakes::kNothing}};

struct Case {
    const char* label;
    OptionSyntax syntax;
    std::vector<std::string> args;
    std::vector<std::string> options;  // "name=value" in the order given
    std::vector<std::string> positional;
    OptionFault fault = OptionFault::kNone;
    std::string faultyOption;
};

// A flag comes out with an empty value, as in "--simulate=".
std::vector<std::string> given(const OptionReading& reading) {
    std::vector<std::string> options;
    for (const GivenOption& option : reading.options) {
        options.push_back(option.name + "=" + option.value);
    }
    return options;
}

// Some cases show the order of the checks. A repeat that lacks its value is reported as
// kMissingValue, not kRepeated. A flag given any value, even an empty one, is kUnwantedValue. A
// dashed word after "--db" is refused under strict syntax only when it is a separate word; the "="
// form passes it.
TEST(ReadOptions, ReadsEachFormAndStopsAtTheFirstFault) {
    using enum OptionFault;
    const Case cases[] = {
        {"both value forms",
         kLenient,
         {"--db", "a", "--count=5"},
         {"--db=a", "--count=5"},
         {},
         kNone,
         ""},
        {"'=' splits once", kLenient, {"--db=x=y"}, {"--db=x=y"}, {}, kNone, ""},
        {"empty value in the '=' form", kStrict, {"--db="}, {"--db="}, {}, kNone, ""},
        {"positional words keep their order",
         kLenient,
         {"x", "--db", "a", "-y", "z=1"},
         {"--db=a"},
         {"x", "-y", "z=1"},
         kNone,
         ""},
        {"a flag takes no following word",
         kLenient,
         {"--simulate", "x"},
         {"--simulate="},
         {"x"},
         kNone,
         ""},
        {"a value that overflows any integer is handed over whole",
         kStrict,
         {"--count", "99999999999999999999"},
         {"--count=99999999999999999999"},
         {},
         kNone,
         ""},
        {"missing value at the end", kLenient, {"--db"}, {}, {}, kMissingValue, "--db"},
        {"missing value at the end, strict", kStrict, {"--db"}, {}, {}, kMissingValue, "--db"},
        {"a dashed word is a value when lenient",
         kLenient,
         {"--db", "--count"},
         {"--db=--count"},
         {},
         kNone,
         ""},
        {"a dashed word is no value when strict",
         kStrict,
         {"x", "--db", "--count", "1"},
         {},
         {"x"},
         kMissingValue,
         "--db"},
        {"strict '=' form passes a dashed value",
         kStrict,
         {"--db=--count"},
         {"--db=--count"},
         {},
         kNone,
         ""},
        {"unknown option",
         kLenient,
         {"--db", "a", "--port", "1"},
         {"--db=a"},
         {},
         kUnknown,
         "--port"},
        {"unknown option with a value", kStrict, {"--port=1"}, {}, {}, kUnknown, "--port"},
        {"a flag given a value",
         kLenient,
         {"--simulate=yes"},
         {},
         {},
         kUnwantedValue,
         "--simulate"},
        {"a flag given an empty value",
         kLenient,
         {"--simulate="},
         {},
         {},
         kUnwantedValue,
         "--simulate"},
        {"repeats kept in order when lenient",
         kLenient,
         {"--count", "1", "--count=2"},
         {"--count=1", "--count=2"},
         {},
         kNone,
         ""},
        {"repeats refused when strict",
         kStrict,
         {"--count", "1", "--count=2"},
         {"--count=1"},
         {},
         kRepeated,
         "--count"},
        {"a repeat lacking its value is named for the value",
         kStrict,
         {"--count", "1", "--count"},
         {"--count=1"},
         {},
         kMissingValue,
         "--count"},
        {"'--' ends the options when strict",
         kStrict,
         {"--db", "a", "--", "--count", "--"},
         {"--db=a"},
         {"--count", "--"},
         kNone,
         ""},
        {"'--' is an unknown option when lenient", kLenient, {"--", "x"}, {}, {}, kUnknown, "--"},
    };
    // Each check carries the case label, so a failure names its case.
    for (const Case& c : cases) {
        const OptionReading reading = readOptions(c.args, kRules, c.syntax);
        EXPECT_EQ(given(reading), c.options) << c.label;
        EXPECT_EQ(reading.positional, c.positional) << c.label;
        EXPECT_EQ(reading.fault, c.fault) << c.label;
        EXPECT_EQ(reading.faultyOption, c.faultyOption) << c.label;
    }
}

// For a repeated option, valueOf gives the last value ("2" here). A flag that was given yields an
// empty string, and an absent option yields nullopt.
TEST(ReadOptions, ValueOfGivesTheLastValueOrNothing) {
    const std::vector<std::string> args = {"--count", "1", "--simulate", "--count=2"};
    const OptionReading reading = readOptions(args, kRules, kLenient);
    EXPECT_EQ(reading.valueOf("--count"), "2");
    EXPECT_EQ(reading.valueOf("--simulate"), "");
    EXPECT_EQ(reading.valueOf("--db"), std::nullopt);
}

}  // namespace
}  // namespace sscplan
