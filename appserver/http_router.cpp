/*
 * Looks up a request's handler by method and exact path, and pulls single decoded values out of a
 * request's raw query string. There are two handler tables: one for POST, and one shared by GET
 * and HEAD.
 */
#include "appserver/http_router.h"

#include "wire/protocol.h"

namespace sscplan::appserver {

std::string HttpRequest::param(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // Names are compared raw, before decoding, and the first matching pair wins. A bare name
        // with no '=' or an undecodable value gives the empty string.
        if (pair.substr(0, eq) != name) continue;
        std::string value;
        if (eq == std::string_view::npos || !protocol::percentDecode(pair.substr(eq + 1), value)) {
            return {};
        }
        return value;
    }
    return {};
}

void HttpRouter::get(const std::string& path, HttpHandler handler) {
    get_[path] = std::move(handler);
}

void HttpRouter::post(const std::string& path, HttpHandler handler) {
    post_[path] = std::move(handler);
}

const HttpHandler* HttpRouter::find(std::string_view method, const std::string& path) const {
    // HEAD uses the GET table. Any method other than POST, GET or HEAD finds nothing on the next
    // line, even for a registered path.
    const auto& table = method == "POST" ? post_ : get_;
    if (method != "POST" && method != "GET" && method != "HEAD") return nullptr;
    const auto it = table.find(path);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace sscplan::appserver
