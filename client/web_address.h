#pragma once

#include <string>
#include <string_view>

namespace sscplan {

// Whether the web panel may load `address`, a page address the server hands out, or hand it
// to the user's browser: only an http:// or https:// address with a host (the scheme in any
// case), written as a browser engine gives it, with every space, control, non-ASCII byte
// and other character outside a URL percent-encoded. The server's answer
// travels over plain HTTP, so anyone on the way could put a file:, data: or javascript:
// address there, which the panel must not open.
bool isWebPageAddress(std::string_view address);

// `address` with every character that isWebPageAddress wants percent-encoded so encoded
// (UTF-8 bytes as %XX), everything else as it stands: the form a browser engine that hands
// out addresses as the user reads them ("/开奖", "a b") gives to the next program.
std::string encodedWebAddress(std::string_view address);

}  // namespace sscplan
