/*
 * Provides the strict number parsers and the option reading shared by the subcommands.
 * readCommandOptions runs readOptions with sscplan's syntax and turns its fault code into an
 * English message. usageError prints such a message in the common one-line form and returns
 * kBadUsage. Callers detect faults by the message being non-empty, so they must pass `error` in
 * empty.
 */
#include "tools/commands/options.h"

#include <algorithm>
#include <limits>

#include "common/decimal.h"

namespace sscplan::cli {
namespace {

// Takes one leading sign off the text; true when it was a '-'.
bool takeSign(std::string_view& text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    return negative;
}

}  // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
    const bool negative = takeSign(text);
    // The magnitude is read as 64-bit so that the 32-bit minimum can be formed by negation. For
    // example, "-2147483648" gives -2147483648, while "+2147483648" fails the range check below.
    const auto magnitude = readDecimal<std::int64_t>(text);
    if (!magnitude) return std::nullopt;
    const std::int64_t value = negative ? -*magnitude : *magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Rejects '-' but accepts '+', so "+7" gives 7 and "-0" is refused.
std::optional<std::uint32_t> parseUint32(std::string_view text) {
    // No minus sign: "-1" never wraps to 4294967295.
    if (takeSign(text)) return std::nullopt;
    return readDecimal<std::uint32_t>(text);
}

bool isFiveDigits(std::string_view text) {
    // Counts characters, so "1234", "123456" and "12a45" all fail. No sign or space is allowed.
    return text.size() == 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

OptionReading readCommandOptions(Arguments args, std::span<const OptionRule> known,
                                 std::string& error) {
    OptionReading reading = readOptions(args, known, kOptionSyntax);
    const std::string& name = reading.faultyOption;
    // On kNone `error` is left untouched. Each fault case writes one message naming the offending
    // option.
    switch (reading.fault) {
        case OptionFault::kNone:
            break;
        case OptionFault::kUnknown:
            error = "unknown option '" + name + "'";
            break;
        case OptionFault::kMissingValue:
            error = "option " + name + " needs a value";
            break;
        case OptionFault::kUnwantedValue:
            error = "option " + name + " takes no value";
            break;
        case OptionFault::kRepeated:
            error = "option " + name + " given more than once";
            break;
    }
    return reading;
}

int usageError(std::ostream& err, std::string_view command, std::string_view message) {
    // For example: "sscplan fetch: unknown option '--x' (see sscplan fetch --help)".
    err << "sscplan " << command << ": " << message << " (see sscplan " << command << " --help)\n";
    return kBadUsage;
}

}  // namespace sscplan::cli
