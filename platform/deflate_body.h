#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sscplan {

// Decodes a body sent with the deflate content coding: the zlib format the coding names, or
// the bare deflate stream some servers send in its place. nullopt when it is neither, when
// the stream is cut short, or when it decodes to more than `limit` bytes.
std::optional<std::string> inflateDeflateBody(const std::string& coded, std::size_t limit);

// Whether a Content-Encoding value names the deflate coding.
bool namesDeflate(const std::string& contentEncoding);

}  // namespace sscplan
