#include "appserver/http_engine.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>
// <utility> first: Boost 1.74's awaitable needs it with GCC 12.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/span.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>

#include <array>
#include <future>
#include <limits>
#include <optional>
#include <set>
#include <thread>

#include "appserver/metrics.h"
#include "appserver/request_log.h"
#include "wire/protocol.h"

namespace sscplan::appserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using Clock = std::chrono::steady_clock;

// File descriptors beyond the connections: listeners, the store, the log, the pool.
constexpr std::size_t kSpareFiles = 64;
constexpr std::size_t kFirstRead = 512;
// How long a refused request's unread rest is read and dropped before the close.
constexpr std::chrono::milliseconds kLingerTime{1000};

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

auto withError(beast::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

std::string hostForUrl(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Answers a connection past the ceiling without reading from it, then closes it.
void refuse(tcp::socket& socket) {
    static constexpr std::string_view kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(socket.native_handle(), kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    beast::error_code ignored;
    socket.close(ignored);
}

HttpReply statusReply(unsigned status) {
    HttpReply reply;
    reply.status = status;
    reply.result = std::to_string(status);
    reply.close = status >= 400 && status != 404;
    return reply;
}

}  // namespace

struct Listening {
    std::unique_ptr<tcp::acceptor> acceptor;
    std::string bound;  // "HOST:PORT"
};

// Declared so that what the connections' coroutines touch outlives the io_context, whose
// destruction ends any coroutine a forced stop left behind.
struct HttpEngine::Loop {
    // The acceptors go while the io_context they belong to is still there.
    ~Loop() { listening.clear(); }

    // Connections waiting for (the rest of) a request's header: closed at once on stop.
    // Touched on the loop's own thread only.
    std::set<beast::tcp_stream*> waiting;
    asio::io_context ioc{1};
    std::vector<std::unique_ptr<Listening>> listening;
    std::thread thread;
    std::promise<void> ended;
};

struct HttpEngine::Impl {
    Impl(const HttpRouter& router, RequestLog& log, const EngineLimits& limits)
        : router(router), log(log), limits(limits), pool(limits.blockingThreads) {}

    awaitable<void> accept(Loop& loop, Listening& listening);
    awaitable<void> session(Loop& loop, tcp::socket socket, std::string_view listener);
    awaitable<bool> readBody(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                             http::request_parser<http::buffer_body>& parser, HttpRequest& request);
    awaitable<HttpReply> runBlocking(Loop& loop, HttpReply pending);
    awaitable<void> linger(beast::tcp_stream& stream);
    HttpReply answer(const HttpRequest& request) const;

    const HttpRouter& router;
    RequestLog& log;
    const EngineLimits limits;
    std::atomic<std::size_t> connections{0};
    std::atomic<std::uint64_t> refused{0};
    ServerMetrics* metrics = nullptr;
    std::atomic<std::size_t> blockingInFlight{0};
    std::atomic<bool> stopping{false};
    bool started = false;
    std::vector<std::unique_ptr<Loop>> loops;
    asio::thread_pool pool;
};

namespace {

// Marks a connection as waiting for a request for as long as it lives.
class WaitingMark {
  public:
    WaitingMark(std::set<beast::tcp_stream*>& waiting, beast::tcp_stream& stream)
        : waiting_(waiting), stream_(&stream) {
        waiting_.insert(stream_);
    }
    ~WaitingMark() { waiting_.erase(stream_); }
    WaitingMark(const WaitingMark&) = delete;
    WaitingMark& operator=(const WaitingMark&) = delete;

  private:
    std::set<beast::tcp_stream*>& waiting_;
    beast::tcp_stream* stream_;
};

class ConnectionSlot {
  public:
    explicit ConnectionSlot(std::atomic<std::size_t>& count) : count_(count) {}
    ~ConnectionSlot() { count_.fetch_sub(1, std::memory_order_relaxed); }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

  private:
    std::atomic<std::size_t>& count_;
};

}  // namespace

HttpEngine::HttpEngine(const HttpRouter& router, RequestLog& log, EngineLimits limits)
    : limits_(limits) {
    if (limits_.loops == 0) limits_.loops = std::max(1u, std::thread::hardware_concurrency());
    impl_ = std::make_unique<Impl>(router, log, limits_);
    for (unsigned i = 0; i < limits_.loops; ++i) impl_->loops.push_back(std::make_unique<Loop>());
}

HttpEngine::~HttpEngine() { stop(); }

void HttpEngine::countInto(ServerMetrics& metrics) { impl_->metrics = &metrics; }

std::uint64_t HttpEngine::openConnections() const {
    return impl_->connections.load(std::memory_order_relaxed);
}

std::uint64_t HttpEngine::refusedAtCeiling() const {
    return impl_->refused.load(std::memory_order_relaxed);
}

bool HttpEngine::listen(const std::string& host, int port, std::string& bound, std::string& error) {
    error = "cannot listen on " + hostForUrl(host) + ":" + std::to_string(port);
    beast::error_code ec;
    const auto address = asio::ip::make_address(host.empty() ? "0.0.0.0" : host, ec);
    if (ec) return false;
    // One listening socket, shared by every loop: each loop accepts from it for the
    // connections it then carries.
    Loop& first = *impl_->loops.front();
    auto acceptor = std::make_unique<tcp::acceptor>(first.ioc);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error += ": " + ec.message();
        return false;
    }
    const int boundPort = acceptor->local_endpoint(ec).port();
    for (std::size_t i = 1; i < impl_->loops.size(); ++i) {
        const int fd = ::dup(acceptor->native_handle());
        auto shared = std::make_unique<tcp::acceptor>(impl_->loops[i]->ioc);
        if (fd < 0 || (shared->assign(endpoint.protocol(), fd, ec), ec)) {
            if (fd >= 0) ::close(fd);
            error += ": no descriptor for another loop";
            return false;
        }
        impl_->loops[i]->listening.push_back(std::make_unique<Listening>());
        impl_->loops[i]->listening.back()->acceptor = std::move(shared);
    }
    first.listening.push_back(std::make_unique<Listening>());
    first.listening.back()->acceptor = std::move(acceptor);
    bound = hostForUrl(host) + ":" + std::to_string(boundPort);
    for (auto& loop : impl_->loops) loop->listening.back()->bound = bound;
    error.clear();
    return true;
}

void HttpEngine::start() {
    if (impl_->started) return;
    impl_->started = true;
    for (auto& loop : impl_->loops) {
        for (auto& listening : loop->listening) {
            asio::co_spawn(loop->ioc, impl_->accept(*loop, *listening), asio::detached);
        }
        Loop* raw = loop.get();
        loop->thread = std::thread([raw] {
            raw->ioc.run();
            raw->ended.set_value();
        });
    }
}

void HttpEngine::stop(std::chrono::milliseconds limit) {
    if (!impl_ || impl_->stopping.exchange(true)) return;
    for (auto& loop : impl_->loops) {
        Loop* raw = loop.get();
        asio::post(loop->ioc, [raw] {
            beast::error_code ignored;
            for (auto& listening : raw->listening) listening->acceptor->close(ignored);
            for (beast::tcp_stream* stream : raw->waiting) stream->socket().close(ignored);
        });
    }
    const auto deadline = Clock::now() + limit;
    for (auto& loop : impl_->loops) {
        if (!loop->thread.joinable()) continue;
        if (loop->ended.get_future().wait_until(deadline) != std::future_status::ready) {
            loop->ioc.stop();
        }
        loop->thread.join();
    }
    impl_->pool.join();
}

awaitable<void> HttpEngine::Impl::accept(Loop& loop, Listening& listening) {
    tcp::acceptor& acceptor = *listening.acceptor;
    asio::steady_timer pause(loop.ioc);
    for (;;) {
        beast::error_code ec;
        tcp::socket socket = co_await acceptor.async_accept(withError(ec));
        if (stopping || !acceptor.is_open()) co_return;
        if (ec) {
            // Out of descriptors or memory for a moment: let connections end first.
            pause.expires_after(std::chrono::milliseconds(20));
            co_await pause.async_wait(withError(ec));
            continue;
        }
        if (connections.fetch_add(1, std::memory_order_relaxed) >= limits.maxConnections) {
            connections.fetch_sub(1, std::memory_order_relaxed);
            refused.fetch_add(1, std::memory_order_relaxed);
            refuse(socket);
            continue;
        }
        socket.set_option(tcp::no_delay(true), ec);
        asio::co_spawn(loop.ioc, session(loop, std::move(socket), listening.bound), asio::detached);
    }
}

HttpReply HttpEngine::Impl::answer(const HttpRequest& request) const {
    const HttpHandler* handler = router.find(request.method, request.path);
    if (!handler) return statusReply(404);
    try {
        return (*handler)(request);
    } catch (const std::exception&) {
        return statusReply(500);
    }
}

awaitable<void> HttpEngine::Impl::session(Loop& loop, tcp::socket socket,
                                          std::string_view listener) {
    ConnectionSlot slot(connections);
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer(limits.maxHeaderBytes + kFirstRead);
    beast::error_code ec;
    for (;;) {
        http::request_parser<http::buffer_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
        // The body is limited by readBody; Beast 1.74 takes a limit of "none" for zero.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        {
            WaitingMark mark(loop.waiting, stream);
            if (stopping) break;
            if (buffer.size() == 0) {
                stream.expires_after(limits.idleTimeout);
                const std::size_t got =
                    co_await stream.async_read_some(buffer.prepare(kFirstRead), withError(ec));
                if (ec) break;
                buffer.commit(got);
            }
            stream.expires_after(limits.headerTimeout);
            co_await http::async_read_header(stream, buffer, parser, withError(ec));
            if (ec == http::error::need_buffer) ec = {};  // the body follows
        }
        const auto start = Clock::now();
        HttpRequest request;
        HttpReply reply;
        const bool tooLong = ec == http::error::header_limit || ec == http::error::buffer_overflow;
        if (ec && !tooLong && ec != http::error::bad_method && ec != http::error::bad_target &&
            ec != http::error::bad_field && ec != http::error::bad_value &&
            ec != http::error::bad_version && ec != http::error::bad_line_ending &&
            ec != http::error::bad_content_length && ec != http::error::bad_transfer_encoding) {
            break;  // gone, timed out or closed on stop: nobody to answer
        }
        auto& head = parser.get();
        const auto fields = static_cast<std::size_t>(std::distance(head.begin(), head.end()));
        if (tooLong || fields > limits.maxHeaderFields) {
            reply = statusReply(431);
        } else if (ec) {
            reply = statusReply(400);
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
                request.listener = listener;
                if (!parser.is_done() && !co_await readBody(stream, buffer, parser, request)) break;
                reply = answer(request);
                if (reply.blocking) reply = co_await runBlocking(loop, std::move(reply));
            }
        }
        const bool keepAlive =
            !ec && head.keep_alive() && !reply.close && !request.bodyTooLarge && !stopping;
        const std::int64_t latencyUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (metrics) metrics->request(reply.function, reply.result, latencyUs);
        log.request(reply.function, reply.result, latencyUs,
                    request.method.empty() ? std::string_view("-") : request.method,
                    request.path.empty() ? std::string_view("-") : request.path);

        http::response<http::span_body<const char>> response;
        response.version(ec ? 11 : head.version());
        response.result(reply.status);
        if (!reply.contentType.empty())
            response.set(http::field::content_type, beast::string_view(reply.contentType));
        if (reply.noCache) response.set(http::field::cache_control, "no-cache");
        const std::string_view text = reply.bodyText();
        response.body() = beast::span<const char>(text.data(), text.size());
        response.keep_alive(keepAlive);
        response.prepare_payload();
        if (request.method == "HEAD") response.body() = beast::span<const char>();
        stream.expires_after(limits.bodyTimeout);
        co_await http::async_write(stream, response, withError(ec));
        if (ec) break;
        if (!keepAlive) {
            // A refused request may have left input unread; closing on it would reset the
            // connection and could take the reply with it, so its rest is read first.
            if (reply.status >= 400 || request.bodyTooLarge) co_await linger(stream);
            break;
        }
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.socket().close(ec);
}

awaitable<bool> HttpEngine::Impl::readBody(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                           http::request_parser<http::buffer_body>& parser,
                                           HttpRequest& request) {
    beast::error_code ec;
    const auto declared = parser.content_length();
    if (declared && *declared > limits.drainBodyBytes) {
        // Not read at all: the connection closes after the reply.
        request.bodyTooLarge = true;
        co_return true;
    }
    if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
        http::response<http::empty_body> goOn{http::status::continue_, 11};
        stream.expires_after(limits.bodyTimeout);
        co_await http::async_write(stream, goOn, withError(ec));
        if (ec) co_return false;
    }
    // Over the limit, the body is read on and dropped up to drainBodyBytes, so that the
    // client, still sending, gets to read the refusal.
    std::array<char, 8192> chunk;
    std::size_t received = 0;
    stream.expires_after(limits.bodyTimeout);
    while (!parser.is_done()) {
        auto& body = parser.get().body();
        body.data = chunk.data();
        body.size = chunk.size();
        co_await http::async_read_some(stream, buffer, parser, withError(ec));
        if (ec == http::error::need_buffer) ec = {};
        if (ec) co_return false;
        const std::size_t got = chunk.size() - body.size;
        received += got;
        if (received > limits.maxBodyBytes) {
            request.bodyTooLarge = true;
            request.body.clear();
        } else {
            request.body.append(chunk.data(), got);
        }
        if (received > limits.drainBodyBytes) co_return true;
    }
    co_return true;
}

awaitable<void> HttpEngine::Impl::linger(beast::tcp_stream& stream) {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(kLingerTime);
    std::array<char, 4096> sink;
    for (std::size_t read = 0; !ec && read < limits.drainBodyBytes;) {
        read += co_await stream.async_read_some(asio::buffer(sink), withError(ec));
    }
}

awaitable<HttpReply> HttpEngine::Impl::runBlocking(Loop& loop, HttpReply pending) {
    if (blockingInFlight.fetch_add(1) >= limits.blockingQueue) {
        blockingInFlight.fetch_sub(1);
        co_return pending.timedOut();
    }
    struct Outcome {
        explicit Outcome(asio::io_context& ioc) : timer(ioc) {}
        std::optional<HttpReply> reply;
        asio::steady_timer timer;
    };
    auto outcome = std::make_shared<Outcome>(loop.ioc);
    outcome->timer.expires_after(limits.blockingWait);
    asio::post(pool, [this, &loop, outcome, work = std::move(pending.blocking),
                      timedOut = pending.timedOut] {
        HttpReply done;
        try {
            done = work();
        } catch (const std::exception&) {
            done = timedOut();
        }
        blockingInFlight.fetch_sub(1);
        asio::post(loop.ioc, [outcome, done = std::move(done)]() mutable {
            outcome->reply = std::move(done);
            outcome->timer.cancel();
        });
    });
    beast::error_code ec;
    co_await outcome->timer.async_wait(withError(ec));
    if (outcome->reply) co_return std::move(*outcome->reply);
    co_return pending.timedOut();
}

std::size_t raiseOpenFilesFor(std::size_t connections) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return connections;
    const rlim_t wanted = static_cast<rlim_t>(connections + kSpareFiles);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur >= wanted) return connections;
    return limit.rlim_cur > kSpareFiles ? static_cast<std::size_t>(limit.rlim_cur - kSpareFiles)
                                        : 1;
}

}  // namespace sscplan::appserver
