#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Options of a program's command line: "--name VALUE", "--name=VALUE" and flags "--name",
// among positional words. Each program states its own conventions and words its own
// messages; what the values mean is the program's to check.

namespace sscplan {

enum class OptionTakes { kValue, kNothing };

struct OptionRule {
    std::string_view name;  // with its leading "--"
    OptionTakes takes = OptionTakes::kValue;
};

// The conventions on which programs differ.
struct OptionSyntax {
    bool doubleDashEndsOptions = false;  // a word "--" alone: every later word is positional
    bool dashedValueIsMissing = false;   // "--name --other": --name lacks its value
                                         // ("--name=--other" still gives it)
    bool repeatsRefused = false;         // an option given twice is a fault
};

enum class OptionFault { kNone, kUnknown, kMissingValue, kUnwantedValue, kRepeated };

struct GivenOption {
    std::string name;   // with its "--"
    std::string value;  // empty for a flag
};

// What a command line holds. After a fault the reading stopped at the faulty word:
// `options` and `positional` hold what came before it.
struct OptionReading {
    std::vector<GivenOption> options;     // in the order given
    std::vector<std::string> positional;  // in the order given
    OptionFault fault = OptionFault::kNone;
    std::string faultyOption;  // the name at fault, without any "=VALUE"

    // The value given last for the option; nullopt when it was not given.
    std::optional<std::string> valueOf(std::string_view name) const;
};

// Every word starting with "--" must be one of `rules`. A word not starting with "--" is
// positional; so is "-x".
OptionReading readOptions(std::span<const std::string> args, std::span<const OptionRule> rules,
                          const OptionSyntax& syntax);

}  // namespace sscplan
