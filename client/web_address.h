#pragma once

#include <string_view>

namespace sscplan {

// Whether the web panel may load `address`, a page address the server hands out, or hand it
// to the user's browser: only an http:// or https:// address with a host (the scheme in any
// case), written as a browser engine gives it, with every space, control, non-ASCII byte
// and other character outside a URL percent-encoded. The server's answer
// travels over plain HTTP, so anyone on the way could put a file:, data: or javascript:
// address there, which the panel must not open.
bool isWebPageAddress(std::string_view address);

}  // namespace sscplan
