#pragma once

#include <optional>
#include <string>
#include <string_view>

// The system's GBK converter (glibc's iconv on Linux, code page 936 on Windows), under the
// shared rules of common/text.cpp. Internal to common/.

namespace sscplan::detail {

// The GBK bytes of valid UTF-8 text; nullopt when a character has no GBK form.
std::optional<std::string> encodeGbk(std::string_view utf8);

// The UTF-8 text of GBK bytes; nullopt when the bytes are not GBK.
std::optional<std::string> decodeGbk(std::string_view gbk);

}  // namespace sscplan::detail
