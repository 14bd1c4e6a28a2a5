#pragma once

#include <utility>
// <utility> first: Boost 1.74's awaitable needs it with GCC 12.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/span.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "appserver/http_engine.h"
#include "appserver/http_router.h"
#include "appserver/metrics.h"
#include "appserver/request_framing.h"
#include "appserver/request_log.h"
#include "wire/protocol.h"

// One connection's requests, read, answered and replied to in turn over any Asio stream:
// the engine's TCP connections, or an in-memory stream that replays bytes. A stream with
// expires_after() has every wait bounded by the engine's limits; one with socket() is
// marked while it waits for a request, so that stop closes it at once.

namespace sscplan::appserver {

// What the connections of one event loop share.
struct SessionContext {
    const HttpRouter& router;
    RequestLog& log;
    const EngineLimits& limits;
    const std::atomic<bool>& stopping;
    // Runs a reply's blocking work off the event loop, within the bounded wait.
    std::function<boost::asio::awaitable<HttpReply>(HttpReply)> runBlocking;
    ServerMetrics* metrics = nullptr;
    // The sockets waiting for a request; touched on the loop's own thread only.
    std::set<boost::asio::ip::tcp::socket*>* waiting = nullptr;
    bool logRequests = true;  // off for the operator's checks, which are not the public's
};

namespace session_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::size_t kFirstRead = 512;
// How long a refused request's unread rest is read and dropped before the close.
constexpr std::chrono::milliseconds kLingerTime{1000};

inline std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

inline auto withError(beast::error_code& ec) {
    return asio::redirect_error(asio::use_awaitable, ec);
}

inline HttpReply statusReply(unsigned status) {
    HttpReply reply;
    reply.status = status;
    reply.result = std::to_string(status);
    reply.close = status >= 400 && status != 404;
    return reply;
}

// A header the parser refused for its form: the client gets a reply before the close.
inline bool malformed(const beast::error_code& ec) {
    return ec == http::error::bad_method || ec == http::error::bad_target ||
           ec == http::error::bad_field || ec == http::error::bad_value ||
           ec == http::error::bad_version || ec == http::error::bad_line_ending ||
           ec == http::error::bad_content_length || ec == http::error::bad_transfer_encoding;
}

// A body the parser refused for its form (a chunk size past 64 bits, a broken chunk
// line), as against one whose client went away.
inline bool malformedBody(const beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_chunk).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

template <class Stream>
void expiresAfter(Stream& stream, std::chrono::milliseconds limit) {
    if constexpr (requires { stream.expires_after(limit); }) stream.expires_after(limit);
}

template <class Stream>
void shutdownSend(Stream& stream) {
    if constexpr (requires { stream.socket(); }) {
        beast::error_code ignored;
        stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
}

// Marks a connection as waiting for a request for as long as it lives.
template <class Stream>
class WaitingMark {
  public:
    WaitingMark(std::set<asio::ip::tcp::socket*>* waiting, Stream& stream) {
        if constexpr (requires { stream.socket(); }) {
            if (waiting) {
                waiting_ = waiting;
                socket_ = &stream.socket();
                waiting_->insert(socket_);
            }
        }
    }
    ~WaitingMark() {
        if (waiting_) waiting_->erase(socket_);
    }
    WaitingMark(const WaitingMark&) = delete;
    WaitingMark& operator=(const WaitingMark&) = delete;

  private:
    std::set<asio::ip::tcp::socket*>* waiting_ = nullptr;
    asio::ip::tcp::socket* socket_ = nullptr;
};

enum class BodyRead { kRead, kMalformed, kGone };

}  // namespace session_detail

template <class Stream>
class HttpSession {
  public:
    HttpSession(SessionContext& context, Stream& stream, std::string_view listener)
        : context_(context),
          limits_(context.limits),
          stream_(stream),
          listener_(listener),
          buffer_(limits_.maxHeaderBytes + session_detail::kFirstRead) {}

    // Answers requests until the client goes, a reply closes the connection or the engine
    // stops; then closes the stream.
    boost::asio::awaitable<void> run();

  private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

    // Reads a request's header: false when there is nobody to answer.
    boost::asio::awaitable<bool> readHeader(Parser& parser, boost::beast::error_code& ec);
    std::optional<HttpReply> refusal(const boost::beast::error_code& ec,
                                     const Parser& parser) const;
    boost::asio::awaitable<session_detail::BodyRead> readBody(Parser& parser, HttpRequest& request);
    HttpReply answer(const HttpRequest& request) const;
    boost::asio::awaitable<bool> send(const HttpReply& reply, const HttpRequest& request,
                                      unsigned version, bool keepAlive);
    boost::asio::awaitable<void> linger();

    SessionContext& context_;
    const EngineLimits& limits_;
    Stream& stream_;
    std::string_view listener_;
    boost::beast::flat_buffer buffer_;
};

template <class Stream>
boost::asio::awaitable<void> HttpSession<Stream>::run() {
    namespace http = boost::beast::http;
    using namespace session_detail;
    using Clock = std::chrono::steady_clock;
    beast::error_code ec;
    for (;;) {
        Parser parser;
        parser.header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
        // The body is limited by readBody; Beast 1.74 takes a limit of "none" for zero.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        if (!co_await readHeader(parser, ec)) break;
        const auto start = Clock::now();
        HttpRequest request;
        HttpReply reply;
        auto& head = parser.get();
        if (std::optional<HttpReply> refused = refusal(ec, parser)) {
            reply = std::move(*refused);
        } else {
            request.method = std::string(view(head.method_string()));
            const std::string_view target = view(head.target());
            const std::size_t mark = target.find('?');
            if (!protocol::percentDecode(target.substr(0, mark), request.path)) {
                reply = statusReply(400);
            } else {
                if (mark != std::string_view::npos) request.query = target.substr(mark + 1);
                request.host = std::string(view(head[http::field::host]));
                request.proto = std::string(view(head["X-Forwarded-Proto"]));
                request.listener = listener_;
                const BodyRead body =
                    parser.is_done() ? BodyRead::kRead : co_await readBody(parser, request);
                if (body == BodyRead::kGone) break;
                if (body == BodyRead::kMalformed) {
                    reply = statusReply(400);
                } else {
                    reply = answer(request);
                    if (reply.blocking) reply = co_await context_.runBlocking(std::move(reply));
                }
            }
        }
        const bool keepAlive =
            !ec && head.keep_alive() && !reply.close && !request.bodyTooLarge && !context_.stopping;
        const std::int64_t latencyUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (context_.metrics) context_.metrics->request(reply.function, reply.result, latencyUs);
        if (context_.logRequests) {
            context_.log.request(reply.function, reply.result, latencyUs,
                                 request.method.empty() ? std::string_view("-") : request.method,
                                 request.path.empty() ? std::string_view("-") : request.path);
        }
        if (!co_await send(reply, request, ec ? 11 : head.version(), keepAlive)) break;
        if (!keepAlive) {
            // A refused request may have left input unread; closing on it would reset the
            // connection and could take the reply with it, so its rest is read first.
            if (reply.status >= 400 || request.bodyTooLarge) co_await linger();
            break;
        }
    }
    shutdownSend(stream_);
    stream_.close();
}

template <class Stream>
boost::asio::awaitable<bool> HttpSession<Stream>::readHeader(Parser& parser,
                                                             boost::beast::error_code& ec) {
    namespace http = boost::beast::http;
    using namespace session_detail;
    WaitingMark<Stream> mark(context_.waiting, stream_);
    if (context_.stopping) co_return false;
    if (buffer_.size() == 0) {
        expiresAfter(stream_, limits_.idleTimeout);
        const std::size_t got =
            co_await stream_.async_read_some(buffer_.prepare(kFirstRead), withError(ec));
        if (ec) co_return false;
        buffer_.commit(got);
    }
    expiresAfter(stream_, limits_.headerTimeout);
    co_await http::async_read_header(stream_, buffer_, parser, withError(ec));
    if (ec == http::error::need_buffer) ec = {};  // the body follows
    // Gone, timed out or closed on stop: nobody to answer.
    co_return !ec || ec == http::error::header_limit || ec == http::error::buffer_overflow ||
        malformed(ec);
}

// The reply to a request refused for its header alone; none when it is not.
template <class Stream>
std::optional<HttpReply> HttpSession<Stream>::refusal(const boost::beast::error_code& ec,
                                                      const Parser& parser) const {
    namespace http = boost::beast::http;
    using namespace session_detail;
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        const auto unread = buffer_.data();
        const std::string_view text(static_cast<const char*>(unread.data()), unread.size());
        return statusReply(requestLineEnded(parser.get(), text) ? 431 : 414);
    }
    if (ec) return statusReply(400);
    const auto& head = parser.get();
    if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) >
        limits_.maxHeaderFields) {
        return statusReply(431);
    }
    if (const unsigned fault = headerFault(head)) return statusReply(fault);
    return std::nullopt;
}

template <class Stream>
boost::asio::awaitable<session_detail::BodyRead> HttpSession<Stream>::readBody(
    Parser& parser, HttpRequest& request) {
    namespace http = boost::beast::http;
    using namespace session_detail;
    beast::error_code ec;
    const auto declared = parser.content_length();
    if (declared && *declared > limits_.drainBodyBytes) {
        // Not read at all: the connection closes after the reply.
        request.bodyTooLarge = true;
        co_return BodyRead::kRead;
    }
    if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
        http::response<http::empty_body> goOn{http::status::continue_, 11};
        expiresAfter(stream_, limits_.bodyTimeout);
        co_await http::async_write(stream_, goOn, withError(ec));
        if (ec) co_return BodyRead::kGone;
    }
    // Over the limit, the body is read on and dropped up to drainBodyBytes, so that the
    // client, still sending, gets to read the refusal.
    std::array<char, 8192> chunk;
    std::size_t received = 0;
    expiresAfter(stream_, limits_.bodyTimeout);
    while (!parser.is_done()) {
        auto& body = parser.get().body();
        body.data = chunk.data();
        body.size = chunk.size();
        co_await http::async_read_some(stream_, buffer_, parser, withError(ec));
        if (ec == http::error::need_buffer) ec = {};
        if (ec) co_return malformedBody(ec) ? BodyRead::kMalformed : BodyRead::kGone;
        const std::size_t got = chunk.size() - body.size;
        received += got;
        if (received > limits_.maxBodyBytes) {
            request.bodyTooLarge = true;
            request.body.clear();
        } else {
            request.body.append(chunk.data(), got);
        }
        if (received > limits_.drainBodyBytes) co_return BodyRead::kRead;
    }
    co_return BodyRead::kRead;
}

template <class Stream>
HttpReply HttpSession<Stream>::answer(const HttpRequest& request) const {
    const HttpHandler* handler = context_.router.find(request.method, request.path);
    if (!handler) return session_detail::statusReply(404);
    try {
        return (*handler)(request);
    } catch (const std::exception&) {
        return session_detail::statusReply(500);
    }
}

// Sends the reply a part at a time: a slow reader that keeps taking it gets it whole, one
// that stops taking it for the body time-out is cut off.
template <class Stream>
boost::asio::awaitable<bool> HttpSession<Stream>::send(const HttpReply& reply,
                                                       const HttpRequest& request, unsigned version,
                                                       bool keepAlive) {
    namespace http = boost::beast::http;
    using namespace session_detail;
    http::response<http::span_body<const char>> response;
    response.version(version);
    response.result(reply.status);
    if (!reply.contentType.empty())
        response.set(http::field::content_type, beast::string_view(reply.contentType));
    if (reply.noCache) response.set(http::field::cache_control, "no-cache");
    if (reply.newestDocumentMode) response.set("X-UA-Compatible", "IE=edge");
    const std::string_view text = reply.bodyText();
    response.body() = beast::span<const char>(text.data(), text.size());
    response.keep_alive(keepAlive);
    response.prepare_payload();
    if (request.method == "HEAD") response.body() = beast::span<const char>();
    http::serializer<false, http::span_body<const char>> serializer(response);
    beast::error_code ec;
    while (!serializer.is_done()) {
        expiresAfter(stream_, limits_.bodyTimeout);
        co_await http::async_write_some(stream_, serializer, withError(ec));
        if (ec) co_return false;
    }
    co_return true;
}

template <class Stream>
boost::asio::awaitable<void> HttpSession<Stream>::linger() {
    using namespace session_detail;
    beast::error_code ec;
    shutdownSend(stream_);
    expiresAfter(stream_, kLingerTime);
    std::array<char, 4096> sink;
    for (std::size_t read = 0; !ec && read < limits_.drainBodyBytes;) {
        read += co_await stream_.async_read_some(asio::buffer(sink), withError(ec));
    }
}

}  // namespace sscplan::appserver
