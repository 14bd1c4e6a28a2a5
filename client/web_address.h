#pragma once

#include <string_view>

namespace sscplan {

// Whether the web panel may load `address`, a page address the server hands out: only an
// http:// or https:// address with a host (the scheme in any case). The server's answer
// travels over plain HTTP, so anyone on the way could put a file:, data: or javascript:
// address there, which the panel must not open.
bool isWebPageAddress(std::string_view address);

}  // namespace sscplan
