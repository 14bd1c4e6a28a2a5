#pragma once

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sscplan::win32 {

struct WinHttpCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using WinHttpHandle = std::unique_ptr<void, WinHttpCloser>;

// One request and its answer over WinHTTP, with the handles of one session, connection and
// request kept for this exchange alone. Only http and https addresses; no redirect is
// followed, no cookie kept, no credential sent. The user's system proxy applies except for
// localhost, 127.0.0.1 and ::1, which are always reached directly.
//
// WinHTTP bounds each wait on its own (resolve, connect, send, response, each read); the
// exchange sets every wait to the time left before `deadline`, so that the whole exchange
// ends by then however slowly the server trickles.
class WinHttpExchange {
  public:
    using Clock = std::chrono::steady_clock;

    // `method`: L"GET" or L"POST". ok() tells whether the address could be opened.
    WinHttpExchange(const std::string& url, const wchar_t* method,
                    std::chrono::milliseconds connectTimeout, Clock::time_point deadline);

    bool ok() const { return request_ != nullptr; }

    // Adds "Name: value" lines; they go out in this order, after WinHTTP's own Host.
    bool addHeaders(const std::vector<std::string>& lines);
    // Sends the request with `body` and waits for the response head.
    bool send(const std::string& body);

    // After send(): the status code, and the length the server announced.
    long status() const;
    std::optional<std::uint64_t> contentLength() const;
    // After send(): the content coding the server named (empty: none).
    std::string contentEncoding() const;

    // The next piece of the body: empty at its end, nullopt when the transfer failed or the
    // wait ran past `until` (or the deadline, whichever comes first).
    std::optional<std::string> read(Clock::time_point until);

    // Whether the last failure was the clock running out.
    bool timedOut() const { return timedOut_; }

  private:
    bool boundNextWait(Clock::time_point until);
    // Notes whether the call that just failed ran out of time (the wait ended by `until`).
    void noteFailure(Clock::time_point until);
    std::wstring queryHeader(DWORD query) const;

    std::wstring hostHeader_;
    WinHttpHandle session_;
    WinHttpHandle connection_;
    WinHttpHandle request_;
    Clock::time_point deadline_;
    bool timedOut_ = false;
};

}  // namespace sscplan::win32
