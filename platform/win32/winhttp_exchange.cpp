#include "platform/win32/winhttp_exchange.h"

#include <algorithm>
#include <array>
#include <cwctype>

#include "platform/win32/wide_text.h"

namespace sscplan::win32 {
namespace {

// Hosts that are this machine by their very name (IPv6 addresses without their brackets).
constexpr std::array<const wchar_t*, 3> kLoopbackHosts = {L"localhost", L"127.0.0.1", L"::1"};

bool isLoopback(const std::wstring& host) {
    return std::any_of(kLoopbackHosts.begin(), kLoopbackHosts.end(),
                       [&](const wchar_t* name) { return ::_wcsicmp(host.c_str(), name) == 0; });
}

// WinHTTP under Wine reports a wait that ran out as the socket's own WSAETIMEDOUT rather
// than ERROR_WINHTTP_TIMEOUT.
constexpr DWORD kSocketTimedOut = 10060;

int waitMs(std::chrono::steady_clock::duration left) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<long long>(ms, 1, 0x7fffffff));
}

// The user's proxy as Windows keeps it for this user (the Internet settings). A named proxy
// is used with the user's exceptions; a configuration script or automatic detection is left
// to WinHTTP's automatic proxy (Windows 8.1 and later), and failing that WinHTTP's own
// machine-wide setting applies.
HINTERNET openProxiedSession() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    HINTERNET session = nullptr;
    if (::WinHttpGetIEProxyConfigForCurrentUser(&user) && user.lpszProxy != nullptr) {
        session = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, user.lpszProxy,
                                user.lpszProxyBypass ? user.lpszProxyBypass : L"", 0);
    }
    for (LPWSTR text : {user.lpszAutoConfigUrl, user.lpszProxy, user.lpszProxyBypass}) {
        if (text != nullptr) ::GlobalFree(text);
    }
    if (session == nullptr) {
        session = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session == nullptr) {
        session = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
    }
    return session;
}

}  // namespace

WinHttpExchange::WinHttpExchange(const std::string& url, const wchar_t* method,
                                 std::chrono::milliseconds connectTimeout,
                                 Clock::time_point deadline)
    : deadline_(deadline) {
    const std::wstring wideUrl = widen(url);
    if (wideUrl.empty()) return;
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.dwHostNameLength == 0) {
        return;
    }
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // An IPv6 address comes in brackets; WinHttpConnect takes it bare. (WinHTTP under Wine 8
    // cracks such an address wrongly, so there it fails to connect: an empty result.)
    if (host.size() > 2 && host.front() == L'[' && host.back() == L']') {
        host = host.substr(1, host.size() - 2);
    }
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty()) target = L"/";
    const bool defaultPort =
        parts.nPort == (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT
                                                               : INTERNET_DEFAULT_HTTP_PORT);
    const bool ipv6 = host.find(L':') != std::wstring::npos;
    hostHeader_ = L"Host: " + (ipv6 ? L"[" + host + L"]" : host) +
                  (defaultPort ? L"" : L":" + std::to_wstring(parts.nPort));

    session_.reset(isLoopback(host)
                       ? ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0)
                       : openProxiedSession());
    if (!session_) return;
    const int connectMs =
        waitMs(std::min<Clock::duration>(connectTimeout, deadline - Clock::now()));
    const int leftMs = waitMs(deadline - Clock::now());
    if (!::WinHttpSetTimeouts(session_.get(), connectMs, connectMs, leftMs, leftMs)) return;
    connection_.reset(::WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
    if (!connection_) return;
    WinHttpHandle request(
        ::WinHttpOpenRequest(connection_.get(), method, target.c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES,
                             parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return;
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    DWORD autoLogon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects,
                            sizeof redirects) ||
        !::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled,
                            sizeof disabled)) {
        return;
    }
    // Not every WinHTTP knows this one; no credential is ever offered either way.
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &autoLogon,
                       sizeof autoLogon);
    request_ = std::move(request);
}

bool WinHttpExchange::addHeaders(const std::vector<std::string>& lines) {
    // Named first, Host keeps the place it has in curl's requests: WinHTTP would add it after
    // the others.
    if (!::WinHttpAddRequestHeaders(request_.get(), hostHeader_.c_str(),
                                    static_cast<DWORD>(hostHeader_.size()),
                                    WINHTTP_ADDREQ_FLAG_ADD)) {
        return false;
    }
    for (const std::string& line : lines) {
        // A header line is never empty: an empty one is text that is not UTF-8.
        const std::wstring wide = widen(line);
        if (wide.empty() ||
            !::WinHttpAddRequestHeaders(request_.get(), wide.c_str(),
                                        static_cast<DWORD>(wide.size()), WINHTTP_ADDREQ_FLAG_ADD)) {
            return false;
        }
    }
    return true;
}

bool WinHttpExchange::boundNextWait(Clock::time_point until) {
    const Clock::time_point end = std::min(until, deadline_);
    if (Clock::now() >= end) {
        timedOut_ = true;
        return false;
    }
    DWORD ms = static_cast<DWORD>(waitMs(end - Clock::now()));
    return ::WinHttpSetOption(request_.get(), WINHTTP_OPTION_SEND_TIMEOUT, &ms, sizeof ms) &&
           ::WinHttpSetOption(request_.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms) &&
           ::WinHttpSetOption(request_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms,
                              sizeof ms);
}

bool WinHttpExchange::send(const std::string& body) {
    if (!boundNextWait(deadline_)) return false;
    // WinHTTP does not change the body: it goes out as the bytes it is.
    void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data());
    const auto size = static_cast<DWORD>(body.size());
    const bool answered = ::WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                               data, size, size, 0) &&
                          ::WinHttpReceiveResponse(request_.get(), nullptr);
    if (!answered) noteFailure(deadline_);
    return answered;
}

long WinHttpExchange::status() const {
    DWORD code = 0;
    DWORD size = sizeof code;
    if (!::WinHttpQueryHeaders(
            request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
        return 0;
    }
    return static_cast<long>(code);
}

std::wstring WinHttpExchange::queryHeader(DWORD query) const {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request_.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                          WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!::WinHttpQueryHeaders(request_.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(),
                               &size, WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    value.resize(size / sizeof(wchar_t));
    return value;
}

std::optional<std::uint64_t> WinHttpExchange::contentLength() const {
    const std::wstring text = queryHeader(WINHTTP_QUERY_CONTENT_LENGTH);
    if (text.empty() || !std::all_of(text.begin(), text.end(), ::iswdigit)) return std::nullopt;
    return std::stoull(text);
}

std::string WinHttpExchange::contentEncoding() const {
    // Coding names are ASCII tokens; anything else names no coding of ours.
    std::string narrow;
    for (const wchar_t c : queryHeader(WINHTTP_QUERY_CONTENT_ENCODING)) {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

std::optional<std::string> WinHttpExchange::read(Clock::time_point until) {
    if (!boundNextWait(until)) return std::nullopt;
    // Asking what is there first makes the read return what has arrived: WinHttpReadData
    // alone may wait to fill the whole buffer, however slowly the bytes come.
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request_.get(), &available)) {
        noteFailure(until);
        return std::nullopt;
    }
    std::string piece(std::min<DWORD>(available, 64 * 1024), '\0');
    DWORD got = 0;
    if (!piece.empty() &&
        !::WinHttpReadData(request_.get(), piece.data(), static_cast<DWORD>(piece.size()), &got)) {
        noteFailure(until);
        return std::nullopt;
    }
    piece.resize(got);
    return piece;
}

void WinHttpExchange::noteFailure(Clock::time_point until) {
    const DWORD error = ::GetLastError();
    timedOut_ = error == ERROR_WINHTTP_TIMEOUT || error == kSocketTimedOut ||
                Clock::now() >= std::min(until, deadline_);
}

}  // namespace sscplan::win32
