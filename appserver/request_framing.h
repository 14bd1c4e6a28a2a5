#pragma once

#include <boost/beast/http/message.hpp>

#include <string_view>

// The checks of a request's header that the HTTP parser leaves to the server: how many
// Host fields it has, and whether its Transfer-Encoding frames a body this server can read.

namespace sscplan::appserver {

// The status the request must be refused with (400 or 501, the connection then closes),
// or 0 when the header is sound.
unsigned headerFault(const boost::beast::http::request_header<>& head);

// Of a header that ran over the size limit, with what the parser made of it and the bytes
// it left unread: true when its request line had ended (the header is too large: 431),
// false when the target itself is (414).
bool requestLineEnded(const boost::beast::http::request_header<>& head, std::string_view unread);

}  // namespace sscplan::appserver
