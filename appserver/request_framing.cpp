#include "appserver/request_framing.h"

#include <boost/beast/core/string.hpp>

namespace sscplan::appserver {
namespace {

namespace http = boost::beast::http;

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The transfer codings of every Transfer-Encoding field, in order: how many there are,
// how many are "chunked", and whether the last one is.
struct Codings {
    std::size_t count = 0;
    std::size_t chunked = 0;
    bool lastChunked = false;
};

Codings codingsOf(const http::request_header<>& head) {
    Codings codings;
    const auto [first, last] = head.equal_range(http::field::transfer_encoding);
    for (auto field = first; field != last; ++field) {
        std::string_view rest(field->value().data(), field->value().size());
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string_view element = rest.substr(0, comma);
            // A coding's name ends at its parameters; empty list elements do not count.
            const std::string_view name = trimmed(element.substr(0, element.find(';')));
            if (!name.empty()) {
                const bool chunked = boost::beast::iequals({name.data(), name.size()}, "chunked");
                ++codings.count;
                codings.chunked += chunked ? 1 : 0;
                codings.lastChunked = chunked;
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return codings;
}

}  // namespace

unsigned headerFault(const http::request_header<>& head) {
    // HTTP/1.1 names the host in exactly one Host field; HTTP/1.0 may leave it out.
    const std::size_t hosts = head.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && head.version() >= 11)) return 400;

    if (head.find(http::field::transfer_encoding) == head.end()) return 0;
    const Codings codings = codingsOf(head);
    // 400, the body's end cannot be told, so nothing after it may be read as a request:
    // - HTTP/1.0 knows no transfer codings, and a length beside them is ambiguous;
    // - the last coding is not chunked (or there is none): the length is undetermined;
    // - chunked applied twice, which no sender may do: the framing is malformed.
    // 501, the body's end is known but its content is in a coding this server does not
    // decode (gzip, chunked): anything but a single chunked.
    if (head.version() < 11 || head.count(http::field::content_length) > 0) return 400;
    if (!codings.lastChunked || codings.chunked > 1) return 400;
    if (codings.count > 1) return 501;
    return 0;
}

bool requestLineEnded(const http::request_header<>& head, std::string_view unread) {
    return !head.target().empty() || unread.find('\n') != std::string_view::npos;
}

}  // namespace sscplan::appserver
