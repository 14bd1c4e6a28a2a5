/*
 * Runs a loopback HTTP server for tests: the constructor binds a listener to a port the system
 * picks and starts serve on its own thread. serve polls the listener every kPollMs and starts one
 * thread per accepted connection running handle. handle reads until the head and its
 * Content-Length bytes are in, records the raw bytes under mutex_, asks the responder and sends
 * the answer, optionally one byte per gap, then shuts its sending side. Every loop checks
 * stopping_, which the destructor sets before joining the accept thread and then the connection
 * threads.
 */
#include "tests/support/raw_http_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace sscplan::testing {
namespace {

using Socket = RawHttpServer::Socket;

// Each poll waits at most this long, so every loop sees stopping_ within about 20 ms of it being
// set.
constexpr int kPollMs = 20;
// No request of these tests takes longer than this to arrive.
constexpr auto kReadLimit = std::chrono::seconds(5);

// The few calls whose names or types differ between winsock and POSIX sockets.
#ifdef _WIN32
constexpr Socket kNoSocket = INVALID_SOCKET;

SOCKET native(Socket s) { return static_cast<SOCKET>(s); }

void startSockets() {
    // Winsock counts its users; one start for the whole test program is enough.
    static const bool started = [] {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup");
        return true;
    }();
    (void)started;
}

Socket openSocket() { return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }
void closeSocket(Socket s) { ::closesocket(native(s)); }
// Non-blocking, so that a client which stops reading never holds a send (and with it the
// server's end) for ever.
Socket acceptConnection(Socket listener) {
    const SOCKET s = ::accept(native(listener), nullptr, nullptr);
    u_long on = 1;
    // On winsock the accepted socket is made non-blocking here; on POSIX, transmit asks for a
    // non-blocking send on each call instead.
    if (s != INVALID_SOCKET) ::ioctlsocket(s, FIONBIO, &on);
    return s;
}

bool readable(Socket s) {
    WSAPOLLFD entry{native(s), POLLRDNORM, 0};
    return ::WSAPoll(&entry, 1, kPollMs) > 0;
}

bool writable(Socket s) {
    WSAPOLLFD entry{native(s), POLLWRNORM, 0};
    return ::WSAPoll(&entry, 1, kPollMs) > 0;
}

long receive(Socket s, char* buffer, std::size_t size) {
    return ::recv(native(s), buffer, static_cast<int>(size), 0);
}

// Winsock raises no signal on a connection the peer has closed. Zero: nothing fitted yet.
long transmit(Socket s, const char* data, std::size_t size) {
    const int put = ::send(native(s), data, static_cast<int>(size), 0);
    // A full send buffer reports zero bytes put, so handle waits until the socket is writable and
    // tries again rather than ending the connection.
    if (put == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) return 0;
    return put;
}

void endSending(Socket s) { ::shutdown(native(s), SD_SEND); }
#else
constexpr Socket kNoSocket = static_cast<Socket>(-1);

int native(Socket s) { return static_cast<int>(s); }

void startSockets() {}

Socket openSocket() {
    // SOCK_CLOEXEC keeps the descriptor out of any program started through exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? kNoSocket : static_cast<Socket>(fd);
}
void closeSocket(Socket s) { ::close(native(s)); }
Socket acceptConnection(Socket listener) {
    const int fd = ::accept4(native(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? kNoSocket : static_cast<Socket>(fd);
}

bool readable(Socket s) {
    pollfd entry{native(s), POLLIN, 0};
    return ::poll(&entry, 1, kPollMs) > 0;
}

bool writable(Socket s) {
    pollfd entry{native(s), POLLOUT, 0};
    return ::poll(&entry, 1, kPollMs) > 0;
}

long receive(Socket s, char* buffer, std::size_t size) {
    return ::recv(native(s), buffer, size, 0);
}

// A client that hung up must not end the test program with SIGPIPE, and one that stops
// reading must not hold the send for ever. Zero: nothing fitted yet.
long transmit(Socket s, const char* data, std::size_t size) {
    const long put = ::send(native(s), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return put;
}

void endSending(Socket s) { ::shutdown(native(s), SHUT_WR); }
#endif

Socket bindLoopback(int& port, const std::string& host = "127.0.0.1") {
    startSockets();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        throw std::runtime_error("not an IPv4 loopback address: " + host);
    }
    const Socket s = openSocket();
    if (s == kNoSocket) throw std::runtime_error("socket");
    // Port 0 asks the system for any free port; getsockname then reads back the one it gave.
    address.sin_port = 0;
    if (::bind(native(s), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closeSocket(s);
        throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(native(s), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

// Lower-cases the head and looks for the name after a CRLF, so the request line never matches. 17
// is the length of "\r\ncontent-length:", and stoul skips leading spaces, so "Content-Length:  9 "
// gives 9. Without the header the body counts as empty.
std::size_t contentLength(const std::string& head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::stoul(lower.substr(at + 17));
}

}  // namespace

RawHttpServer::RawHttpServer(Responder responder, const std::string& address)
    : responder_(std::move(responder)), address_(address) {
    listener_ = bindLoopback(port_, address_);
    ::listen(native(listener_), 8);
    // serve starts only after listener_ and port_ are set, since it polls listener_ at once.
    thread_ = std::thread([this] { serve(); });
}

RawHttpServer::~RawHttpServer() {
    // Setting stopping_ first makes serve and every handle loop end within a poll period, so the
    // joins below return.
    stopping_ = true;
    thread_.join();
    // No new connection thread starts once the accepting thread has ended.
    for (std::thread& connection : connections_) connection.join();
    // The listener is closed only after serve has stopped polling it.
    closeSocket(listener_);
}

std::string RawHttpServer::url(const std::string& path) const {
    return "http://" + address_ + ":" + std::to_string(port_) + path;
}

std::vector<std::string> RawHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RawHttpServer::response(const std::string& status, const std::string& body,
                                    const std::string& extraHeaders) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extraHeaders + "Connection: close\r\n\r\n" + body;
}

void RawHttpServer::serve() {
    while (!stopping_) {
        // When nothing is waiting after kPollMs, the loop goes round to check stopping_ again.
        if (!readable(listener_)) continue;
        const Socket connection = acceptConnection(listener_);
        if (connection == kNoSocket) continue;
        // connections_ is used only by this thread and, after this thread is joined, by the
        // destructor, so it needs no lock.
        connections_.emplace_back([this, connection] {
            handle(connection);
            closeSocket(connection);
        });
    }
}

void RawHttpServer::handle(Socket connection) {
    const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
    std::string request;
    // Holds npos until the head is complete, then the total byte count of head, blank line and
    // body.
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    // The read ends when the whole request is in, the deadline passes or the server stops; what
    // arrived by then is recorded and answered either way.
    while (!stopping_ && std::chrono::steady_clock::now() < deadline &&
           (wanted == std::string::npos || request.size() < wanted)) {
        if (!readable(connection)) continue;
        const long got = receive(connection, buffer, sizeof buffer);
        // Zero means the peer closed and below zero an error: the connection ends with nothing
        // recorded or sent.
        if (got <= 0) return;
        request.append(buffer, static_cast<std::size_t>(got));
        const auto headEnd = request.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            // Example: a head of 60 bytes before the blank line with Content-Length 9 gives wanted
            // = 60 + 4 + 9 = 73. The whole buffer is searched after every read, since the blank
            // line may be split across two reads.
            wanted = headEnd + 4 + contentLength(request.substr(0, headEnd));
        }
    }
    {
        std::lock_guard lock(mutex_);
        // The request is recorded before the responder runs, so a test calling requests() after
        // its client got the answer already sees it.
        requests_.push_back(request);
    }
    const std::optional<std::string> answer = responder_(request);
    if (!answer) {
        // Hold the connection silently until the client hangs up.
        while (!stopping_) {
            // Bytes the client still sends are read and dropped; only its hang-up or stopping_
            // ends the wait.
            if (readable(connection) && receive(connection, buffer, sizeof buffer) <= 0) return;
        }
        return;
    }
    // The gap is read once per connection, so setByteGap affects only answers that start after it.
    const auto gap = std::chrono::milliseconds(byteGapMs_.load());
    std::size_t sent = 0;
    while (sent < answer->size() && !stopping_) {
        if (!writable(connection)) continue;
        // With a gap one byte goes per step, without one all the rest. transmit may still put
        // fewer, and sent counts only what went.
        const std::size_t step = gap.count() > 0 ? 1 : answer->size() - sent;
        const long put = transmit(connection, answer->data() + sent, step);
        // A send error, such as a client that hung up, ends the connection without sending the
        // rest.
        if (put < 0) return;
        sent += static_cast<std::size_t>(put);
        if (gap.count() > 0) std::this_thread::sleep_for(gap);
    }
    // Shutting the sending side tells the client the answer has ended; the thread then closes the
    // socket.
    endSending(connection);
}

// Once the socket closes the port is free, and nothing listens on it until the system hands it out
// again.
int closedLoopbackPort() {
    int port = 0;
    closeSocket(bindLoopback(port));
    return port;
}

}  // namespace sscplan::testing
