/*
 * Parses a raw HTTP request held in memory in one pass. The request line supplies method, target
 * and path; header lines follow until an empty line; what remains is the body, which must be
 * exactly Content-Length bytes, or empty when that header is absent. Any departure from this shape
 * yields nullopt rather than a partial request.
 */
#include "tests/support/http_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sscplan::testing {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool sameText(std::string_view a, std::string_view b) {
    // Both lengths must match; letters are compared case-insensitively.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Cuts the text before the next line end off `rest`; nullopt when no line end is left.
std::optional<std::string_view> nextLine(std::string_view& rest) {
    // A bare "\n" is not a line end, so a request written with LF alone fails.
    const auto end = rest.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + kLineEnd.size());
    return line;
}

bool readRequestLine(std::string_view line, HttpRequest& request) {
    // The method ends at the first blank and the version begins after the last one, so blanks
    // inside the target survive: in "GET /a?b=1 HTTP/1.1", first is 3 and second is 10, giving
    // target "/a?b=1" and path "/a".
    const auto first = line.find(' ');
    const auto second = line.rfind(' ');
    if (first == std::string_view::npos || second == first) return false;
    if (!line.substr(second + 1).starts_with("HTTP/")) return false;
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, second - first - 1);
    request.path = request.target.substr(0, request.target.find('?'));
    // "GET  HTTP/1.1" passes the blank checks but yields an empty target and fails.
    return !request.method.empty() && !request.target.empty();
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    // With repeated headers, the first one wins.
    for (const auto& [key, value] : headers) {
        if (sameText(key, name)) return value;
    }
    return std::nullopt;
}

std::optional<HttpRequest> parseHttpRequest(std::string_view raw) {
    HttpRequest request;
    std::string_view rest = raw;
    const auto requestLine = nextLine(rest);
    if (!requestLine || !readRequestLine(*requestLine, request)) return std::nullopt;
    for (;;) {
        const auto line = nextLine(rest);
        // Running out of lines before the empty line means the headers never ended.
        if (!line) return std::nullopt;
        if (line->empty()) break;
        const auto colon = line->find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        request.headers.emplace_back(line->substr(0, colon), trimmed(line->substr(colon + 1)));
    }
    std::size_t length = 0;
    if (const auto declared = request.header("Content-Length")) {
        const char* end = declared->data() + declared->size();
        // from_chars takes digits only, without sign or blanks, and an overflowing value fails.
        const auto [stop, fault] = std::from_chars(declared->data(), end, length);
        if (fault != std::errc() || stop != end) return std::nullopt;
    }
    // A body shorter or longer than declared, such as a second request sent along, fails.
    if (rest.size() != length) return std::nullopt;
    request.body = rest;
    return request;
}

}  // namespace sscplan::testing
