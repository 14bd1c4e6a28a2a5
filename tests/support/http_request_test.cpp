/*
 * Checks parseHttpRequest against one full POST, one bare GET and a table of inputs it must
 * refuse. The refused ones show that the head must end in a blank CRLF line and that the body must
 * be exactly as long as Content-Length says, no byte more or fewer.
 */
#include "tests/support/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sscplan::testing {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(HttpRequestReader, TakesTheLineTheHeadersInOrderAndTheBodyByItsLength) {
    // The length header is lower case with spaces around 9, so the name lookup ignores case and
    // the value is trimmed; the body holds a CRLF, which counts as two of its nine bytes.
    const auto request = parseHttpRequest(
        "POST /appinit.php?x=1&y=2 HTTP/1.1\r\n"
        "Host: 127.0.0.1:19200\r\n"
        "content-length:  9 \r\n"
        "Accept: */*\r\n"
        "\r\n"
        "DATA=a\r\nb");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->target, "/appinit.php?x=1&y=2");
    EXPECT_EQ(request->path, "/appinit.php");
    // Names keep the case they were sent in, and values lose the spaces around them.
    EXPECT_EQ(request->headers,
              (Headers{{"Host", "127.0.0.1:19200"}, {"content-length", "9"}, {"Accept", "*/*"}}));
    EXPECT_EQ(request->header("CONTENT-LENGTH"), "9");
    EXPECT_EQ(request->header("Cookie"), std::nullopt);
    EXPECT_EQ(request->body, "DATA=a\r\nb");
}

TEST(HttpRequestReader, AGetWithoutLengthHasNoBody) {
    // HTTP/1.0 is taken as well as 1.1.
    const auto request = parseHttpRequest("GET /newphase HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->path, "/newphase");
    EXPECT_TRUE(request->headers.empty());
    EXPECT_EQ(request->body, "");
}

TEST(HttpRequestReader, RefusesWhatIsNotOneWholeRequest) {
    // Each case fails for one reason alone. Without Content-Length the body is empty, so any byte
    // after the blank line, even a second whole request, makes the input refused.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"head not ended", "GET / HTTP/1.1\r\nHost: a\r\n"},
        {"body shorter than announced", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcd"},
        {"body longer than announced", "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcd"},
        {"bytes after a request without length", "GET / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n"},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 3x\r\n\r\nabc"},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"},
        {"header without colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n"},
        {"header without name", "GET / HTTP/1.1\r\n: a\r\n\r\n"},
        {"no version", "GET /\r\n\r\n"},
        {"no target", "GET HTTP/1.1\r\n\r\n"},
        {"not HTTP", "GET / FTP/1.0\r\n\r\n"},
        {"bare line feeds", "GET / HTTP/1.1\n\n"},
    };
    for (const auto& [name, raw] : cases) {
        // The case name is printed on failure so the failing row can be found.
        EXPECT_EQ(parseHttpRequest(raw), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace sscplan::testing
