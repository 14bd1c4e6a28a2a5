#include "appserver/http_engine.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>
// <utility> first: Boost 1.74's awaitable needs it with GCC 12.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "appserver/http_session.h"

namespace sscplan::appserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using asio::awaitable;
using session_detail::withError;
using Clock = std::chrono::steady_clock;

// File descriptors beyond the connections: listeners, the store, the log, the pool.
constexpr std::size_t kSpareFiles = 64;

std::string hostForUrl(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Bytes a reply may have queued in the kernel beyond what the client's window takes.
constexpr int kUnsentLowWater = 64 << 10;

// A reply's sending waits for the client to take its bytes a little at a time, so that
// each step's time-out sees how a slow reader progresses; the bytes in flight, and so the
// rate over long links, are not bounded by it.
void keepLittleUnsent(tcp::socket& socket) {
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLowWater,
                 sizeof kUnsentLowWater);
}

// Answers a connection past the ceiling without reading from it, then closes it.
void refuse(tcp::socket& socket) {
    static constexpr std::string_view kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(socket.native_handle(), kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    beast::error_code ignored;
    socket.close(ignored);
}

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

struct Listening {
    std::unique_ptr<tcp::acceptor> acceptor;
    std::string bound;  // "HOST:PORT"
};

// The worker threads of blocking work. Shared with those threads: one still inside a read
// when stop's limit runs out is left to finish on its own, and the engine goes without it.
struct BlockingPool {
    explicit BlockingPool(unsigned threads) : running(threads) {}

    asio::io_context ioc{1};
    asio::executor_work_guard<asio::io_context::executor_type> keep{ioc.get_executor()};
    std::atomic<std::size_t> inFlight{0};  // waiting or running
    std::mutex mutex;
    std::condition_variable ended;
    unsigned running;        // threads not yet ended; under `mutex`
    bool loopsGone = false;  // the loops may no longer be told of results; under `mutex`
    std::vector<std::thread> threads;
};

// One request's blocking work: its result, and the timer of its bounded wait. Claimed
// once, by the worker that begins it or by stop, which drops it unbegun.
struct BlockingOutcome {
    explicit BlockingOutcome(asio::io_context& ioc) : timer(ioc) {}
    std::optional<HttpReply> reply;
    asio::steady_timer timer;
    std::atomic<bool> claimed{false};
};

// Declared so that what the connections' coroutines touch outlives the io_context, whose
// destruction ends any coroutine a forced stop left behind.
struct HttpEngine::Loop {
    Loop(const HttpRouter& router, RequestLog& log, const EngineLimits& limits,
         const std::atomic<bool>& stopping)
        : context{router, log, limits, stopping, {}, nullptr, &waiting} {}
    // The acceptors go while the io_context they belong to is still there.
    ~Loop() { listening.clear(); }

    // Connections waiting for (the rest of) a request's header: closed at once on stop.
    // Touched on the loop's own thread only.
    std::set<tcp::socket*> waiting;
    SessionContext context;
    asio::io_context ioc{1};
    // The blocking work its requests wait for; touched on the loop's own thread only.
    std::set<std::shared_ptr<BlockingOutcome>> blocking;
    std::vector<std::unique_ptr<Listening>> listening;
    std::thread thread;
    std::promise<void> ended;
};

struct HttpEngine::Impl {
    Impl(const HttpRouter& router, RequestLog& log, const EngineLimits& limits)
        : router(router),
          log(log),
          limits(limits),
          pool(std::make_shared<BlockingPool>(limits.blockingThreads)) {
        for (unsigned i = 0; i < limits.blockingThreads; ++i) {
            pool->threads.emplace_back([pool = pool] {
                pool->ioc.run();
                const std::lock_guard lock(pool->mutex);
                --pool->running;
                pool->ended.notify_all();
            });
        }
    }

    awaitable<void> accept(Loop& loop, Listening& listening);
    awaitable<void> connection(Loop& loop, tcp::socket socket, std::string_view listener);
    awaitable<HttpReply> runBlocking(Loop& loop, HttpReply pending);
    bool stopPool(Clock::time_point deadline);

    const HttpRouter& router;
    RequestLog& log;
    const EngineLimits limits;
    std::atomic<std::size_t> connections{0};
    std::atomic<std::uint64_t> refused{0};
    std::atomic<bool> stopping{false};
    std::atomic<bool> allEnded{true};  // false once a stop let a blocking read go on
    bool started = false;
    std::vector<std::unique_ptr<Loop>> loops;
    std::shared_ptr<BlockingPool> pool;
};

HttpEngine::HttpEngine(const HttpRouter& router, RequestLog& log, EngineLimits limits)
    : limits_(limits) {
    if (limits_.loops == 0) limits_.loops = std::max(1u, std::thread::hardware_concurrency());
    impl_ = std::make_unique<Impl>(router, log, limits_);
    for (unsigned i = 0; i < limits_.loops; ++i) {
        impl_->loops.push_back(std::make_unique<Loop>(router, log, impl_->limits, impl_->stopping));
        Loop* loop = impl_->loops.back().get();
        loop->context.runBlocking = [impl = impl_.get(), loop](HttpReply pending) {
            return impl->runBlocking(*loop, std::move(pending));
        };
    }
}

HttpEngine::~HttpEngine() { stop(); }

void HttpEngine::countInto(ServerMetrics& metrics) {
    for (auto& loop : impl_->loops) loop->context.metrics = &metrics;
}

void HttpEngine::keepRequestsOutOfLog() {
    for (auto& loop : impl_->loops) loop->context.logRequests = false;
}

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

bool HttpEngine::stop(std::chrono::milliseconds limit) {
    if (!impl_ || impl_->stopping.exchange(true)) return impl_ == nullptr || impl_->allEnded;
    for (auto& loop : impl_->loops) {
        Loop* raw = loop.get();
        asio::post(loop->ioc, [raw] {
            beast::error_code ignored;
            for (auto& listening : raw->listening) listening->acceptor->close(ignored);
            for (tcp::socket* socket : raw->waiting) socket->close(ignored);
            // Blocking work not yet begun is dropped: its request gets the busy reply now.
            for (const auto& outcome : raw->blocking) {
                if (!outcome->claimed.exchange(true)) outcome->timer.cancel();
            }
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
    impl_->allEnded = impl_->stopPool(deadline);
    return impl_->allEnded;
}

// Waits for the reads under way until `deadline`; a thread still in one then is let go,
// and the answer is false.
bool HttpEngine::Impl::stopPool(Clock::time_point deadline) {
    std::unique_lock lock(pool->mutex);
    pool->loopsGone = true;
    pool->keep.reset();
    const bool ended = pool->ended.wait_until(lock, deadline, [&] { return pool->running == 0; });
    lock.unlock();
    for (std::thread& thread : pool->threads) {
        if (ended) {
            thread.join();
        } else {
            thread.detach();
        }
    }
    return ended;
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
        keepLittleUnsent(socket);
        asio::co_spawn(loop.ioc, connection(loop, std::move(socket), listening.bound),
                       asio::detached);
    }
}

awaitable<void> HttpEngine::Impl::connection(Loop& loop, tcp::socket socket,
                                             std::string_view listener) {
    ConnectionSlot slot(connections);
    beast::tcp_stream stream(std::move(socket));
    co_await HttpSession<beast::tcp_stream>(loop.context, stream, listener).run();
}

awaitable<HttpReply> HttpEngine::Impl::runBlocking(Loop& loop, HttpReply pending) {
    if (stopping) co_return pending.timedOut();
    if (pool->inFlight.fetch_add(1) >= limits.blockingQueue) {
        pool->inFlight.fetch_sub(1);
        co_return pending.timedOut();
    }
    auto outcome = std::make_shared<BlockingOutcome>(loop.ioc);
    outcome->timer.expires_after(limits.blockingWait);
    asio::post(pool->ioc, [pool = pool, &loop, outcome, work = std::move(pending.blocking),
                           timedOut = pending.timedOut] {
        const bool dropped = outcome->claimed.exchange(true);
        std::optional<HttpReply> done;
        if (!dropped) {
            try {
                done = work();
            } catch (const std::exception&) {
                done = timedOut();
            }
        }
        pool->inFlight.fetch_sub(1);
        const std::lock_guard lock(pool->mutex);
        if (dropped || pool->loopsGone) return;
        asio::post(loop.ioc, [outcome, done = std::move(done)]() mutable {
            outcome->reply = std::move(done);
            outcome->timer.cancel();
        });
    });
    loop.blocking.insert(outcome);
    beast::error_code ec;
    co_await outcome->timer.async_wait(withError(ec));
    loop.blocking.erase(outcome);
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
