#pragma once

#include <algorithm>
#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace sscplan {

// The value of a text made of ASCII decimal digits alone: no sign, blank or other
// character. None when the text is empty, holds anything else, or its value does not fit
// the type (never a wrapped value).
template <std::integral Number>
std::optional<Number> readDecimal(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    Number value{};
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace sscplan
