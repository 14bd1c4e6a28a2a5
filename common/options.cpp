/*
 * Reads command-line words in one pass against a table of rules. Each word starting with "--" is
 * looked up, and its value comes from "=VALUE" or from the next word. The first fault stops the
 * reading and keeps what came before it. valueOf searches the gathered options from the end, and
 * readOptions also uses it to find repeats.
 */
#include "common/options.h"

#include <algorithm>

namespace sscplan {
namespace {

const OptionRule* findRule(std::span<const OptionRule> rules, std::string_view name) {
    const auto found = std::find_if(rules.begin(), rules.end(),
                                    [name](const OptionRule& rule) { return rule.name == name; });
    return found != rules.end() ? &*found : nullptr;
}

}  // namespace

std::optional<std::string> OptionReading::valueOf(std::string_view name) const {
    // Searching from the back makes the last of repeated options win: "--a 1 --a 2" gives "2".
    const auto found =
        std::find_if(options.rbegin(), options.rend(),
                     [name](const GivenOption& given) { return given.name == name; });
    if (found == options.rend()) return std::nullopt;
    return found->value;
}

OptionReading readOptions(std::span<const std::string> args, std::span<const OptionRule> rules,
                          const OptionSyntax& syntax) {
    OptionReading reading;
    const auto stop = [&reading](OptionFault fault, std::string name) {
        reading.fault = fault;
        reading.faultyOption = std::move(name);
        return reading;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || !word.starts_with("--")) {
            reading.positional.push_back(word);
            continue;
        }
        if (word == "--" && syntax.doubleDashEndsOptions) {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        // With no "=", find gives npos and substr keeps the whole word as the name; "--a=b=c"
        // names "--a" with the value "b=c".
        std::string name = word.substr(0, equals);
        const OptionRule* rule = findRule(rules, name);
        if (rule == nullptr) return stop(OptionFault::kUnknown, std::move(name));
        std::string value;
        if (rule->takes == OptionTakes::kNothing) {
            if (equals != std::string::npos) return stop(OptionFault::kUnwantedValue, name);
        } else if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < args.size() &&
                   !(syntax.dashedValueIsMissing && args[i + 1].starts_with("--"))) {
            // Taking the next word advances i so it is not read again; under dashedValueIsMissing,
            // "--a --b" is a missing-value fault instead.
            value = args[++i];
        } else {
            return stop(OptionFault::kMissingValue, std::move(name));
        }
        // Checked before appending, against earlier options only; a flag counts as given because
        // its empty value is still an engaged optional.
        if (syntax.repeatsRefused && reading.valueOf(name)) {
            return stop(OptionFault::kRepeated, std::move(name));
        }
        reading.options.push_back({std::move(name), std::move(value)});
    }
    return reading;
}

}  // namespace sscplan
