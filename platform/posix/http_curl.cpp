#include "platform/posix/http_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <new>
#include <string_view>

#include "platform/deflate_body.h"
#include "platform/protocol_headers.h"

namespace sscplan {
namespace {

// "Expect:" (no value) is sent after the protocol's headers: it stops curl from adding
// "Expect: 100-continue" to larger bodies.
constexpr const char* kNoExpect = "Expect:";

// Hosts that are this machine by their very name: requests to them never go through a
// proxy. Everything else follows the user's proxy variables (their NO_PROXY included).
constexpr std::array kLoopbackHosts = {"localhost", "127.0.0.1", "[::1]", "::1"};

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct BodySink {
    std::string bytes;
    std::size_t limit = 0;
    bool deflateCoded = false;
};

// Notes whether the answer comes deflate-coded (a status line starts a new answer).
std::size_t noteHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::string line(data, size * count);
    constexpr std::string_view kName = "content-encoding:";
    if (line.rfind("HTTP/", 0) == 0) sink->deflateCoded = false;
    if (line.size() > kName.size() &&
        std::equal(kName.begin(), kName.end(), line.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        sink->deflateCoded = namesDeflate(line.substr(kName.size()));
    }
    return size * count;
}

// Returning less than was offered makes curl abort the transfer with a write error.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t length = size * count;
    if (length > sink->limit - sink->bytes.size()) return 0;
    try {
        sink->bytes.append(data, length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

curl_slist* appendHeader(curl_slist* list, const char* line) {
    curl_slist* extended = curl_slist_append(list, line);
    if (extended == nullptr) curl_slist_free_all(list);
    return extended;
}

curl_slist* buildHeaderList(bool withCacheControl) {
    curl_slist* list = nullptr;
    for (std::size_t i = 0; i < kProtocolHeaders.size(); ++i) {
        if (i == kCacheControlIndex && !withCacheControl) continue;
        list = appendHeader(list, kProtocolHeaders[i]);
        if (list == nullptr) return nullptr;
    }
    return appendHeader(list, kNoExpect);
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

bool isLoopbackHost(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
    const bool loopback =
        std::any_of(kLoopbackHosts.begin(), kLoopbackHosts.end(),
                    [host](const char* name) { return curl_strequal(host, name); });
    curl_free(host);
    return loopback;
}

}  // namespace

CurlGlobal::CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }

CurlGlobal::~CurlGlobal() { curl_global_cleanup(); }

CurlTransport::CurlTransport(HttpTimeouts timeouts, std::size_t maxBodyBytes)
    : timeouts_(timeouts), maxBodyBytes_(maxBodyBytes) {}

std::string CurlTransport::post(const std::string& url, const std::string& body) {
    return perform(Method::Post, url, &body);
}

std::string CurlTransport::get(const std::string& url) {
    return perform(Method::Get, url, nullptr);
}

std::string CurlTransport::plainGet(const std::string& url) {
    return perform(Method::PlainGet, url, nullptr);
}

std::string CurlTransport::perform(Method method, const std::string& url, const std::string* body) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return {};
    CURL* h = easy.get();

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    if (method != Method::PlainGet) {
        headers.reset(buildHeaderList(method == Method::Post));
        if (!headers) return {};
    }

    BodySink sink;
    sink.limit = maxBodyBytes_;

    bool configured =
        curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
        // Time-outs must not rely on SIGALRM: the program has other threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(timeouts_.connect.count())) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.total.count())) ==
            CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes_)) ==
            CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &noteHeader) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink) == CURLE_OK;

    if (configured && isLoopbackHost(url)) {
        // An empty proxy switches the environment's proxy off for this request only; the
        // no-proxy option stays unset, since setting it would replace the user's NO_PROXY.
        configured = curl_easy_setopt(h, CURLOPT_PROXY, "") == CURLE_OK;
    }
    if (configured && headers) {
        configured = curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    }
    if (configured && method == Method::Post) {
        // POSTFIELDS does not copy: `body` outlives the transfer.
        configured = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(body->size())) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data()) == CURLE_OK;
    }
    if (!configured) return {};

    if (curl_easy_perform(h) != CURLE_OK) return {};
    // Decoded here rather than by curl, which takes a deflate stream cut short for a whole
    // one. The minimal GET asks for no coding and so decodes none.
    if (method == Method::PlainGet || !sink.deflateCoded) return std::move(sink.bytes);
    return inflateDeflateBody(sink.bytes, maxBodyBytes_).value_or(std::string());
}

}  // namespace sscplan
