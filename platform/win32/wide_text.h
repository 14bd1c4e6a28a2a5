#pragma once

#include <string>
#include <string_view>

// The program's UTF-8 texts at the edge of the wide-character (UTF-16) Windows calls.

namespace sscplan {

// UTF-16 of a UTF-8 text; empty when the text is not valid UTF-8 (a path that cannot be
// meant then names nothing, and the call that takes it fails).
std::wstring widen(std::string_view utf8);

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

}  // namespace sscplan
