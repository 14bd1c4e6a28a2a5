#include "platform/native_http.h"

#include <gtest/gtest.h>
#include <zlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/raw_http_server.h"

namespace sscplan {
namespace {

using testing::RawHttpServer;
using namespace std::chrono_literals;

constexpr HttpTimeouts kShort{200ms, 500ms};
constexpr const char* kUserAgent =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";

using Header = std::pair<std::string, std::string>;

struct ParsedRequest {
    std::string requestLine;
    std::vector<Header> headers;
    std::string body;
};

ParsedRequest parseRequest(const std::string& raw) {
    ParsedRequest parsed;
    const auto headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) return parsed;
    parsed.body = raw.substr(headEnd + 4);
    std::size_t start = 0;
    bool first = true;
    while (start < headEnd) {
        auto end = raw.find("\r\n", start);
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

RawHttpServer::Responder answerAlways(std::string response) {
    return [response = std::move(response)](const std::string&) { return response; };
}

std::string zlibDeflate(const std::string& plain) {
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    packed.resize(size);
    return packed;
}

class HttpWireTest : public ::testing::Test {
  protected:
    RawHttpServer server_{answerAlways(RawHttpServer::response("200 OK", "ok"))};
    std::unique_ptr<HttpTransport> transport_ = makeNativeHttpTransport(kShort);

    ParsedRequest onlyRequest() const {
        const auto seen = server_.requests();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? ParsedRequest{} : parseRequest(seen.front());
    }
};

// Between Host (first) and Content-Length (last, POST only), both the HTTP library's own,
// exactly the protocol's headers go out, in the protocol's order.
TEST_F(HttpWireTest, PostSendsTheSevenHeadersInOrderBetweenHostAndContentLength) {
    const std::string body = "DATA=GETRAND?1700000000";
    EXPECT_EQ(transport_->post(server_.url("/appinit.php"), body), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.requestLine, "POST /appinit.php HTTP/1.1");
    ASSERT_EQ(request.headers.size(), 9u);
    EXPECT_EQ(request.headers.front(),
              Header("Host", "127.0.0.1:" + std::to_string(server_.port())));
    EXPECT_EQ(request.headers.back(), Header("Content-Length", std::to_string(body.size())));
    const std::vector<Header> middle(request.headers.begin() + 1, request.headers.end() - 1);
    EXPECT_EQ(middle, protocolHeaders(true));
    EXPECT_EQ(request.body, body);
}

TEST_F(HttpWireTest, GetSendsTheSixHeadersAndNoBody) {
    EXPECT_EQ(transport_->get(server_.url("/page?x=1")), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.requestLine, "GET /page?x=1 HTTP/1.1");
    ASSERT_EQ(request.headers.size(), 7u);
    EXPECT_EQ(request.headers.front().first, "Host");
    const std::vector<Header> rest(request.headers.begin() + 1, request.headers.end());
    EXPECT_EQ(rest, protocolHeaders(false));
    EXPECT_TRUE(request.body.empty());
}

TEST_F(HttpWireTest, PlainGetSendsNoneOfTheProtocolHeaders) {
    EXPECT_EQ(transport_->plainGet(server_.url("/newphase")), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.requestLine, "GET /newphase HTTP/1.1");
    for (const auto& [name, value] : request.headers) {
        EXPECT_NE(name, "User-Agent");
        EXPECT_NE(name, "Accept-Language");
        EXPECT_NE(name, "Content-Type");
        EXPECT_NE(name, "Cache-Control");
#ifdef _WIN32
        // WinHTTP names the connection's keep-alive on every request; curl's minimal GET
        // leaves it out.
        if (name == "Connection") {
            EXPECT_EQ(value, "Keep-Alive");
            continue;
        }
#endif
        EXPECT_NE(name, "Connection");
    }
}

// A large body must still go out at once, without waiting for a "100 Continue".
TEST_F(HttpWireTest, LargePostBodyGoesOutWithoutExpect) {
    const std::string body = "DATA=" + std::string(200000, 'A');
    EXPECT_EQ(transport_->post(server_.url(), body), "ok");

    const ParsedRequest request = onlyRequest();
    EXPECT_EQ(request.headers.size(), 9u);
    for (const auto& header : request.headers) EXPECT_NE(header.first, "Expect");
    EXPECT_EQ(request.body, body);
}

TEST(HttpTransport, BytesOutsideAsciiPassUnchangedBothWays) {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    bytes += "注册";
    RawHttpServer echo([](const std::string& raw) {
        return RawHttpServer::response("200 OK", parseRequest(raw).body);
    });
    const auto transport = makeNativeHttpTransport(kShort);

    EXPECT_EQ(transport->post(echo.url(), bytes), bytes);
    ASSERT_EQ(echo.requests().size(), 1u);
    EXPECT_EQ(parseRequest(echo.requests().front()).body, bytes);
}

struct AnswerCase {
    const char* name;
    std::string response;
    std::string expected;
};

void PrintTo(const AnswerCase& value, std::ostream* out) { *out << value.name; }

class HttpAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HttpAnswerTest, ReturnsTheBodyOfAnyStatusDecoded) {
    RawHttpServer server(answerAlways(GetParam().response));
    const auto transport = makeNativeHttpTransport(kShort);
    EXPECT_EQ(transport->post(server.url(), "DATA=x"), GetParam().expected);
    EXPECT_EQ(transport->get(server.url()), GetParam().expected);
    EXPECT_EQ(server.requests().size(), 2u);
}

const std::string kErrorPage = "<html><body><h1>Not Found</h1></body></html>";
const std::string kReply = R"({"errcode":"0","msg":"成功","data":"ABCDEF"})";

INSTANTIATE_TEST_SUITE_P(
    Answers, HttpAnswerTest,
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
        AnswerCase{"DeflateCutShort",
                   RawHttpServer::response("200 OK", zlibDeflate(kReply).substr(0, 20),
                                           "Content-Encoding: deflate\r\n"),
                   ""},
        AnswerCase{"ClosedWithoutAnswer", "", ""},
        AnswerCase{"NotHttp", "garbage without a status line\r\n\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// WinHTTP under Wine 8 reads a chunked body the server cut off (between chunks or inside
// one) as if it were whole: no error, and nothing its calls report tells the two apart. These
// cases run on Linux only.
#ifndef _WIN32
const std::string kChunkedHead =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    ChunkedCutShort, HttpAnswerTest,
    ::testing::Values(AnswerCase{"BetweenChunks", kChunkedHead + "3\r\nabc\r\n", ""},
                      AnswerCase{"InsideAChunk", kChunkedHead + "5\r\nabc", ""}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(HttpTransport, BodyBeyondTheLimitIsEmpty) {
    const std::string big(4096, 'x');
    RawHttpServer declared(answerAlways(RawHttpServer::response("200 OK", big)));
    RawHttpServer chunked(answerAlways(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n1000\r\n" + big +
        "\r\n0\r\n\r\n"));
    RawHttpServer packed(answerAlways(
        RawHttpServer::response("200 OK", zlibDeflate(big), "Content-Encoding: deflate\r\n")));

    const auto limited = makeNativeHttpTransport(kShort, 4095);
    EXPECT_EQ(limited->post(declared.url(), "DATA=x"), "");
    EXPECT_EQ(limited->post(chunked.url(), "DATA=x"), "");
    EXPECT_EQ(limited->post(packed.url(), "DATA=x"), "");

    const auto exact = makeNativeHttpTransport(kShort, 4096);
    EXPECT_EQ(exact->post(declared.url(), "DATA=x"), big);
    EXPECT_EQ(exact->post(chunked.url(), "DATA=x"), big);
    EXPECT_EQ(exact->post(packed.url(), "DATA=x"), big);
}

TEST(HttpTransport, SilentServerGivesEmptyResultAfterTheTimeOut) {
    RawHttpServer silent([](const std::string&) { return std::nullopt; });
    const auto transport = makeNativeHttpTransport(kShort);
    EXPECT_EQ(transport->post(silent.url(), "DATA=x"), "");
    EXPECT_EQ(transport->plainGet(silent.url()), "");
    EXPECT_EQ(silent.requests().size(), 2u);
}

// Every byte arrives well within any single wait, so only a bound on the whole exchange
// ends it: the same trickle read to its end when the total allows.
TEST(HttpTransport, TrickleBeyondTheTotalTimeGivesEmptyResult) {
    const std::string body(100, 'z');
    RawHttpServer slow(answerAlways(RawHttpServer::response("200 OK", body)));
    slow.setByteGap(5ms);
    EXPECT_EQ(makeNativeHttpTransport(kShort)->post(slow.url(), "DATA=x"), "");
    EXPECT_EQ(makeNativeHttpTransport({200ms, 30s})->post(slow.url(), "DATA=x"), body);
}

TEST(HttpTransport, UnreachableOrMalformedAddressGivesEmptyResult) {
    const auto transport = makeNativeHttpTransport(kShort);
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    EXPECT_EQ(transport->post(refused, "DATA=x"), "");
    EXPECT_EQ(transport->get(refused), "");
    EXPECT_EQ(transport->plainGet(refused), "");
    EXPECT_EQ(transport->post("", "DATA=x"), "");
    EXPECT_EQ(transport->post("not a url", "DATA=x"), "");
    EXPECT_EQ(transport->plainGet("file:///etc/hostname"), "");
}

// The user's proxy for one scope, restored afterwards: proxy addresses and the hosts
// excepted from them, set where each platform keeps them.
#ifdef _WIN32
// Windows keeps the user's proxy in the Internet settings of the user's registry (what the
// system's proxy dialog writes): this changes the test prefix's registry only. The registry
// is shared by the test programs that run at once in the prefix, so a named mutex lets one
// proxy case at a time hold it (other cases go to loopback, which no proxy setting touches).
class ScopedUserProxy {
  public:
    ScopedUserProxy(const RawHttpServer& proxy, const std::vector<std::string>& exceptions)
        : turn_(::CreateMutexW(nullptr, FALSE, L"Local\\sscplan-http-transport-test-proxy")) {
        // Bounded: a case that died holding the mutex leaves it abandoned, which still ends
        // the wait.
        ::WaitForSingleObject(turn_, 60000);
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
        DWORD size = 0;
        if (::RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            saved_.emplace(size, '\0');
            ::RegQueryValueExW(key_, kValue, nullptr, nullptr,
                               reinterpret_cast<BYTE*>(saved_->data()), &size);
        }
        std::string bypass;
        for (const std::string& host : exceptions) bypass += (bypass.empty() ? "" : ";") + host;
        // The settings block: a version mark, a change count, the flags (direct, or by the
        // named proxy), then the proxy, its exceptions and a script address, each after its
        // length.
        std::string block;
        appendWord(block, 0x46);
        appendWord(block, 1);
        appendWord(block, kDirect | kNamedProxy);
        appendText(block, "127.0.0.1:" + std::to_string(proxy.port()));
        appendText(block, bypass);
        appendText(block, "");
        block.append(32, '\0');
        ::RegSetValueExW(key_, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(block.data()),
                         static_cast<DWORD>(block.size()));
    }
    ~ScopedUserProxy() {
        if (saved_) {
            ::RegSetValueExW(key_, kValue, 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(saved_->data()),
                             static_cast<DWORD>(saved_->size()));
        } else {
            ::RegDeleteValueW(key_, kValue);
        }
        ::RegCloseKey(key_);
        ::ReleaseMutex(turn_);
        ::CloseHandle(turn_);
    }
    ScopedUserProxy(const ScopedUserProxy&) = delete;
    ScopedUserProxy& operator=(const ScopedUserProxy&) = delete;

  private:
    static constexpr const wchar_t* kConnections =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    static constexpr const wchar_t* kValue = L"DefaultConnectionSettings";
    static constexpr std::uint32_t kDirect = 1;
    static constexpr std::uint32_t kNamedProxy = 2;

    static void appendWord(std::string& block, std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) block += static_cast<char>(word >> shift);
    }
    static void appendText(std::string& block, const std::string& text) {
        appendWord(block, static_cast<std::uint32_t>(text.size()));
        block += text;
    }

    HANDLE turn_;
    HKEY key_ = nullptr;
    std::optional<std::string> saved_;
};
#else
// Linux keeps it in the environment, as curl reads it.
class ScopedUserProxy {
  public:
    ScopedUserProxy(const RawHttpServer& proxy, const std::vector<std::string>& exceptions) {
        for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTP_PROXY"}) {
            unset(name);
        }
        set("http_proxy", proxy.url());
        std::string noProxy;
        for (const std::string& host : exceptions) noProxy += (noProxy.empty() ? "" : ", ") + host;
        if (!exceptions.empty()) set("NO_PROXY", noProxy);
    }
    ~ScopedUserProxy() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    ScopedUserProxy(const ScopedUserProxy&) = delete;
    ScopedUserProxy& operator=(const ScopedUserProxy&) = delete;

  private:
    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }
    void save(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string> > > saved_;
};
#endif

struct ProxyCase {
    const char* name;
    const char* originAddress;            // where the server that answers "direct" listens
    const char* urlHost;                  // the host name the request is sent to
    std::vector<std::string> exceptions;  // hosts the user excepts from the proxy
    const char* expected;                 // "direct" or "proxy"
};

void PrintTo(const ProxyCase& value, std::ostream* out) { *out << value.name; }

class HttpProxyTest : public ::testing::TestWithParam<ProxyCase> {};

// The user's proxy settings name a proxy that answers "proxy"; the origin answers "direct".
TEST_P(HttpProxyTest, UserProxySettingsApplyAndLoopbackStaysDirect) {
    const ProxyCase& c = GetParam();
    RawHttpServer proxy(answerAlways(RawHttpServer::response("200 OK", "proxy")));
    RawHttpServer origin(answerAlways(RawHttpServer::response("200 OK", "direct")),
                         c.originAddress);
    const ScopedUserProxy userProxy(proxy, c.exceptions);

    const auto transport = makeNativeHttpTransport(kShort);
    const std::string url =
        std::string("http://") + c.urlHost + ":" + std::to_string(origin.port()) + "/draw";
    EXPECT_EQ(transport->post(url, "DATA=x"), c.expected);
    EXPECT_EQ(transport->plainGet(url), c.expected);
    if (std::string(c.expected) == "proxy") {
        ASSERT_EQ(proxy.requests().size(), 2u);
        EXPECT_EQ(parseRequest(proxy.requests()[0]).requestLine, "POST " + url + " HTTP/1.1");
    } else {
        EXPECT_TRUE(proxy.requests().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, HttpProxyTest,
    ::testing::Values(
        ProxyCase{"UsersExceptionGoesDirect", "127.0.0.2", "127.0.0.2", {"127.0.0.2"}, "direct"},
        ProxyCase{"ExceptionAmongOthers",
                  "127.0.0.2",
                  "127.0.0.2",
                  {"example.invalid", "127.0.0.2"},
                  "direct"},
        ProxyCase{"NoExceptionGoesThroughTheProxy", "127.0.0.2", "127.0.0.2", {}, "proxy"},
        ProxyCase{"OtherExceptionGoesThroughTheProxy",
                  "127.0.0.2",
                  "127.0.0.2",
                  {"example.invalid"},
                  "proxy"},
        ProxyCase{"LoopbackAddressIsAlwaysDirect", "127.0.0.1", "127.0.0.1", {}, "direct"},
        ProxyCase{
            "LocalhostIsAlwaysDirect", "127.0.0.1", "localhost", {"example.invalid"}, "direct"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sscplan
