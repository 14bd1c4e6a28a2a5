// Raw bytes from a client into the server's HTTP front, without sockets: the connection's
// session (parser, limits, header checks, body reading, the reply's sending) over an
// in-memory stream, with the public front's real routes over a scratch store.
//
// Input: one byte giving how many bytes each read of the stream returns (the parser sees
// the request cut at every place), then what the client sends before it closes.
#include <fcntl.h>

#include <utility>
// <utility> first: Boost 1.74's awaitable needs it with GCC 12.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "appserver/http_front.h"
#include "appserver/http_session.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_service.h"

namespace {

using namespace sscplan;
using namespace sscplan::appserver;
using fuzz::require;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::string_view kListener = "127.0.0.1:19300";

RequestLogOptions quietLog() {
    RequestLogOptions options;
    options.perRequest = true;  // every request's line is made, logged paths included
    options.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return options;
}

// Limits small enough that inputs of a few kilobytes run past each of them.
EngineLimits smallLimits() {
    EngineLimits limits;
    limits.maxHeaderBytes = 2048;
    limits.maxHeaderFields = 32;
    limits.maxBodyBytes = 1024;
    limits.drainBodyBytes = 4096;
    return limits;
}

// The public front over the scratch service, with an offered update, for the whole run.
struct Front {
    Front()
        : front(*scratch.service, scratch.board, *scratch.store,
                OfferedFile{"sscplan-1.50.bin", "update bytes", "signature"}, log, limits) {}

    fuzz::ScratchService scratch;
    RequestLog log{quietLog()};
    EngineLimits limits = smallLimits();
    HttpFront front;
};

Front& front() {
    static Front instance;
    return instance;
}

// Blocking work (store reads) runs in place: nothing else waits on this loop.
asio::awaitable<HttpReply> runInPlace(HttpReply pending) {
    try {
        co_return pending.blocking();
    } catch (const std::exception&) {
        co_return pending.timedOut();
    }
}

// What the server sent is a run of whole replies, and a refusal that closes the
// connection is the last of them. A reply to HEAD has a length and no body, so where
// the client asked with HEAD only the first status line is looked at.
void requireWellFormedReplies(const std::string& sent, bool askedWithHead) {
    if (sent.empty()) return;
    require(sent.starts_with("HTTP/1.1 ") || sent.starts_with("HTTP/1.0 "),
            "what is sent starts with a status line");
    if (askedWithHead) return;
    beast::flat_buffer buffer;
    buffer.commit(asio::buffer_copy(buffer.prepare(sent.size()), asio::buffer(sent)));
    while (buffer.size() > 0) {
        http::response_parser<http::string_body> parser;
        parser.body_limit(sent.size());
        parser.eager(true);
        beast::error_code ec;
        const std::size_t used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (!ec && !parser.is_done()) parser.put_eof(ec);
        require(!ec && parser.is_done(), "every reply sent is whole and well formed");
        const unsigned status = parser.get().result_int();
        const bool closing = status == 400 || status == 414 || status == 431 || status == 501;
        require(!closing || buffer.size() == 0, "nothing is answered after a refusal");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Front& f = front();
    const std::string_view input = fuzz::inputText(data + 1, size - 1);

    asio::io_context ioc;
    beast::test::stream server(ioc);
    beast::test::stream client(ioc);
    server.connect(client);
    server.read_size(data[0] == 0 ? input.size() + 1 : data[0]);
    server.append({input.data(), input.size()});
    server.close_remote();

    const std::atomic<bool> stopping{false};
    SessionContext context{f.front.router(), f.log, f.limits, stopping, runInPlace};
    HttpSession<beast::test::stream> session(context, server, kListener);
    asio::co_spawn(ioc, session.run(), asio::detached);
    ioc.run();

    requireWellFormedReplies(std::string(client.str()), input.find("HEAD") != input.npos);
    return 0;
}
