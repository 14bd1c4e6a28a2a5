/*
 * Tests CurlTransport against RawHttpServer, a loopback server that records each raw request and
 * answers it through a scripted responder. parseRequest splits a recorded request into its request
 * line, its headers in order and its body, so the wire tests can compare exact header lists with
 * protocolHeaders. Parameterized suites check which replies come back as bodies and which as empty
 * results. Further tests cover the body size limit, time-outs, bad addresses, and proxy choice
 * driven by environment variables that ScopedEnvironment sets and later restores.
 */
#include "platform/http_curl.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/raw_http_server.h"

namespace sscplan {
namespace {

using testing::RawHttpServer;
using namespace std::chrono_literals;

// Short time-outs keep the silent-server and refused-connection tests quick.
constexpr HttpTimeouts kShort{200ms, 500ms};
constexpr const char* kUserAgent =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";

using Header = std::pair<std::string, std::string>;

struct ParsedRequest {
    std::string requestLine;
    std::vector<Header> headers;
    std::string body;
};

// With no blank line ending the head, the result stays empty. Lines split at CRLF up to the head's
// end, and the first line is the request line. Every other line splits at its first colon, with
// one leading blank dropped from the value; a line with no colon yields npos, and npos + 1 wraps
// to 0, so both name and value become the whole line.
ParsedRequest parseRequest(const std::string& raw) {
    ParsedRequest parsed;
    const auto headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) return parsed;
    parsed.body = raw.substr(headEnd + 4);
    std::size_t start = 0;
    bool first = true;
    while (start < headEnd) {
        auto end = raw.find("\r\n", start);
        // Clamping to headEnd keeps the last header line out of the body.
        if (end == std::string::npos || end > headEnd) end = headEnd;
        const std::string line = raw.substr(start, end - start);
        start = end + 2;
        if (first) {
            parsed.requestLine = line;
            first = false;
            continue;
        }
        const auto colon = line.find(':');
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.erase(0, 1);
        parsed.headers.emplace_back(line.substr(0, colon), value);
    }
    return parsed;
}

// The exact order matters, since the wire tests compare whole vectors. Cache-Control is expected
// only on POST.
std::vector<Header> protocolHeaders(bool withCacheControl) {
    std::vector<Header> headers = {
        {"Accept", "*/*"},
        {"Accept-Language", "zh-CN"},
        {"User-Agent", kUserAgent},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Accept-Encoding", "deflate"},
        {"Connection", "Keep-Alive"},
    };
    if (withCacheControl) headers.emplace_back("Cache-Control", "no-cache");
    return headers;
}

// Gives the same reply to every request, whatever it contains.
RawHttpServer::Responder answerAlways(std::string response) {
    return [response = std::move(response)](const std::string&) { return response; };
}

// compress writes a zlib stream, the form HTTP's deflate coding carries. compressBound sizes the
// buffer for the worst case, and compress writes the real length back into size, which resize
// trims to.
std::string zlibDeflate(const std::string& plain) {
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    packed.resize(size);
    return packed;
}

class CurlWireTest : public ::testing::Test {
  protected:
    RawHttpServer server_{answerAlways(RawHttpServer::response("200 OK", "ok"))};
    CurlTransport transport_{kShort};

    // Expects exactly one recorded request. With none it returns an empty ParsedRequest, so later
    // checks fail instead of reading past the end.
    ParsedRequest onlyRequest() const {
        const auto seen = server_.requests();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? ParsedRequest{} : parseRequest(seen.front());
    }
};

// Between curl's own Host (first) and Content-Length (last, POST only) exactly the
// protocol's headers go out, in the protocol's order.
TEST_F(CurlWireTest, PostSendsTheSevenHeadersInOrderBetweenHostAndContentLength) {
    const std::string body = "DATA=GETRAND?1700000000";
    EXPECT_EQ(transport_.post(server_.url("/appinit.php"), body), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.requestLine, "POST /appinit.php HTTP/1.1");
    // Nine headers: Host, then the seven from protocolHeaders(true), then Content-Length.
    ASSERT_EQ(request.headers.size(), 9u);
    EXPECT_EQ(request.headers.front(),
              Header("Host", "127.0.0.1:" + std::to_string(server_.port())));
    EXPECT_EQ(request.headers.back(), Header("Content-Length", std::to_string(body.size())));
    const std::vector<Header> middle(request.headers.begin() + 1, request.headers.end() - 1);
    EXPECT_EQ(middle, protocolHeaders(true));
    EXPECT_EQ(request.body, body);
}

TEST_F(CurlWireTest, GetSendsTheSixHeadersAndNoBody) {
    EXPECT_EQ(transport_.get(server_.url("/page?x=1")), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.requestLine, "GET /page?x=1 HTTP/1.1");
    // Seven headers: Host and the six protocol headers, with no Cache-Control or Content-Length.
    ASSERT_EQ(request.headers.size(), 7u);
    EXPECT_EQ(request.headers.front().first, "Host");
    const std::vector<Header> rest(request.headers.begin() + 1, request.headers.end());
    EXPECT_EQ(rest, protocolHeaders(false));
    EXPECT_TRUE(request.body.empty());
}

// plainGet may still send curl's own headers, so only the protocol's header names are checked as
// absent.
TEST_F(CurlWireTest, PlainGetSendsNoneOfTheProtocolHeaders) {
    EXPECT_EQ(transport_.plainGet(server_.url("/newphase")), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.requestLine, "GET /newphase HTTP/1.1");
    for (const auto& [name, value] : request.headers) {
        EXPECT_NE(name, "User-Agent");
        EXPECT_NE(name, "Accept-Language");
        EXPECT_NE(name, "Content-Type");
        EXPECT_NE(name, "Cache-Control");
        EXPECT_NE(name, "Connection");
    }
}

// A large body must still go out at once, without waiting for a "100 Continue".
TEST_F(CurlWireTest, LargePostBodyGoesOutWithoutExpect) {
    // A body of 200005 bytes must arrive whole, with no Expect header.
    const std::string body = "DATA=" + std::string(200000, 'A');
    EXPECT_EQ(transport_.post(server_.url(), body), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.headers.size(), 9u);
    for (const auto& header : request.headers) EXPECT_NE(header.first, "Expect");
    EXPECT_EQ(request.body, body);
}

TEST(CurlTransport, BytesOutsideAsciiPassUnchangedBothWays) {
    std::string bytes;
    // All 128 bytes from 0x80 to 0xFF, then multibyte text. The echo server returns the body it
    // got, so the first check covers both directions and the second the request side alone.
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    bytes += "注册";
    RawHttpServer echo([](const std::string& raw) {
        return RawHttpServer::response("200 OK", parseRequest(raw).body);
    });
    CurlTransport transport(kShort);

    EXPECT_EQ(transport.post(echo.url(), bytes), bytes);
    ASSERT_EQ(echo.requests().size(), 1u);
    EXPECT_EQ(parseRequest(echo.requests().front()).body, bytes);
}

struct AnswerCase {
    const char* name;
    std::string response;
    std::string expected;
};

void PrintTo(const AnswerCase& value, std::ostream* out) { *out << value.name; }

class CurlAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// post and get must each return the decoded body whatever the status is, and the server must see
// both requests.
TEST_P(CurlAnswerTest, ReturnsTheBodyOfAnyStatusDecoded) {
    RawHttpServer server(answerAlways(GetParam().response));
    CurlTransport transport(kShort);
    EXPECT_EQ(transport.post(server.url(), "DATA=x"), GetParam().expected);
    EXPECT_EQ(transport.get(server.url()), GetParam().expected);
    EXPECT_EQ(server.requests().size(), 2u);
}

const std::string kErrorPage = "<html><body><h1>Not Found</h1></body></html>";
const std::string kReply = R"({"errcode":"0","msg":"成功","data":"ABCDEF"})";

// Chunk sizes 3 and 2 join to "abcde". A 302 is not followed, and its own body comes back. A body
// shorter than its declared Content-Length of 100, a connection closed with no reply, and a reply
// without a status line all give an empty result.
INSTANTIATE_TEST_SUITE_P(
    Answers, CurlAnswerTest,
    ::testing::Values(
        AnswerCase{"EmptyBody", RawHttpServer::response("200 OK", ""), ""},
        AnswerCase{"NotFoundPage", RawHttpServer::response("404 Not Found", kErrorPage),
                   kErrorPage},
        AnswerCase{"ServerErrorPage",
                   RawHttpServer::response("500 Internal Server Error", kErrorPage), kErrorPage},
        AnswerCase{
            "DeflateCoded",
            RawHttpServer::response("200 OK", zlibDeflate(kReply), "Content-Encoding: deflate\r\n"),
            kReply},
        AnswerCase{"ChunkedBody",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                   "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
                   "abcde"},
        AnswerCase{"RedirectNotFollowed",
                   RawHttpServer::response("302 Found", "moved",
                                           "Location: http://127.0.0.1:1/elsewhere\r\n"),
                   "moved"},
        AnswerCase{"CutShortBody",
                   "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nabc", ""},
        AnswerCase{"ClosedWithoutAnswer", "", ""},
        AnswerCase{"NotHttp", "garbage without a status line\r\n\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The chunk size is hexadecimal 1000, which is 4096 bytes. The deflated form is far smaller than
// 4096, yet it is refused at a limit of 4095, so the limit applies to decoded bytes. The limit is
// inclusive: 4096 passes.
TEST(CurlTransport, BodyBeyondTheLimitIsEmpty) {
    const std::string big(4096, 'x');
    RawHttpServer declared(answerAlways(RawHttpServer::response("200 OK", big)));
    RawHttpServer chunked(answerAlways(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n1000\r\n" + big +
        "\r\n0\r\n\r\n"));
    RawHttpServer packed(answerAlways(
        RawHttpServer::response("200 OK", zlibDeflate(big), "Content-Encoding: deflate\r\n")));

    CurlTransport limited(kShort, 4095);
    EXPECT_EQ(limited.post(declared.url(), "DATA=x"), "");
    EXPECT_EQ(limited.post(chunked.url(), "DATA=x"), "");
    EXPECT_EQ(limited.post(packed.url(), "DATA=x"), "");

    CurlTransport exact(kShort, 4096);
    EXPECT_EQ(exact.post(declared.url(), "DATA=x"), big);
    EXPECT_EQ(exact.post(chunked.url(), "DATA=x"), big);
    EXPECT_EQ(exact.post(packed.url(), "DATA=x"), big);
}

// The responder never answers, so each call waits out the time-out and returns empty, while the
// server still records both requests.
TEST(CurlTransport, SilentServerGivesEmptyResultAfterTheTimeOut) {
    RawHttpServer silent([](const std::string&) { return std::nullopt; });
    CurlTransport transport(kShort);
    EXPECT_EQ(transport.post(silent.url(), "DATA=x"), "");
    EXPECT_EQ(transport.plainGet(silent.url()), "");
    EXPECT_EQ(silent.requests().size(), 2u);
}

// A refused loopback port, an empty URL, text that is no URL and a file: URL all return an empty
// result.
TEST(CurlTransport, UnreachableOrMalformedAddressGivesEmptyResult) {
    CurlTransport transport(kShort);
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    EXPECT_EQ(transport.post(refused, "DATA=x"), "");
    EXPECT_EQ(transport.get(refused), "");
    EXPECT_EQ(transport.plainGet(refused), "");
    EXPECT_EQ(transport.post("", "DATA=x"), "");
    EXPECT_EQ(transport.post("not a url", "DATA=x"), "");
    EXPECT_EQ(transport.plainGet("file:///etc/hostname"), "");
}

// Sets environment variables for one scope and restores what was there before.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    // Restoring in reverse order means that, when one name is saved twice, its earliest saved
    // value is written last and wins.
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

  private:
    // Records whether the variable existed, so the destructor can unset it rather than set it to
    // an empty text.
    void save(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct ProxyCase {
    const char* name;
    const char* originAddress;  // where the server that answers "direct" listens
    const char* urlHost;        // the host name the request is sent to
    const char* noProxy;        // the user's NO_PROXY; nullptr: not set
    const char* expected;       // "direct" or "proxy"
};

void PrintTo(const ProxyCase& value, std::ostream* out) { *out << value.name; }

class CurlProxyTest : public ::testing::TestWithParam<ProxyCase> {};

// The user's proxy variables name a proxy that answers "proxy"; the origin answers "direct".
TEST_P(CurlProxyTest, UserProxyVariablesApplyAndLoopbackStaysDirect) {
    const ProxyCase& c = GetParam();
    RawHttpServer proxy(answerAlways(RawHttpServer::response("200 OK", "proxy")));
    RawHttpServer origin(answerAlways(RawHttpServer::response("200 OK", "direct")),
                         c.originAddress);
    ScopedEnvironment environment;
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTP_PROXY"}) {
        environment.unset(name);
    }
    environment.set("http_proxy", proxy.url());
    if (c.noProxy) environment.set("NO_PROXY", c.noProxy);

    CurlTransport transport(kShort);
    const std::string url =
        std::string("http://") + c.urlHost + ":" + std::to_string(origin.port()) + "/draw";
    EXPECT_EQ(transport.post(url, "DATA=x"), c.expected);
    EXPECT_EQ(transport.plainGet(url), c.expected);
    if (std::string(c.expected) == "proxy") {
        ASSERT_EQ(proxy.requests().size(), 2u);
        EXPECT_EQ(parseRequest(proxy.requests()[0]).requestLine, "POST " + url + " HTTP/1.1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, CurlProxyTest,
    ::testing::Values(
        ProxyCase{"UsersExceptionGoesDirect", "127.0.0.2", "127.0.0.2", "127.0.0.2", "direct"},
        ProxyCase{"ExceptionAmongOthers", "127.0.0.2", "127.0.0.2", "example.invalid, 127.0.0.2",
                  "direct"},
        ProxyCase{"NoExceptionGoesThroughTheProxy", "127.0.0.2", "127.0.0.2", nullptr, "proxy"},
        ProxyCase{"OtherExceptionGoesThroughTheProxy", "127.0.0.2", "127.0.0.2", "example.invalid",
                  "proxy"},
        ProxyCase{"LoopbackAddressIsAlwaysDirect", "127.0.0.1", "127.0.0.1", nullptr, "direct"},
        ProxyCase{"LocalhostIsAlwaysDirect", "127.0.0.1", "localhost", "example.invalid",
                  "direct"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sscplan
