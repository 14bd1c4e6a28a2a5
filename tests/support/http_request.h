#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sscplan::testing {

// One HTTP/1.1 request as a test server received it.
struct HttpRequest {
    std::string method;
    std::string target;                                        // as sent, the query included
    std::string path;                                          // the target without its query
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

// The request in `raw`: its request line, headers and a body of Content-Length bytes
// (none without the header). nullopt when the bytes are not one whole such request.
std::optional<HttpRequest> parseHttpRequest(std::string_view raw);

}  // namespace sscplan::testing
