#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace sscplan::appserver::testing {

// A plain TCP connection to a loopback port; every wait bounded.
class Socket {
  public:
    // `receiveBuffer` (bytes, 0: the system's) is set before connecting, so that the
    // window the server sees stays that small.
    explicit Socket(int port, int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // What arrives until the server closes the connection or `limit` passes; `closed`
    // tells which.
    std::string readAll(bool& closed, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::string text;
        closed = false;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return text;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                closed = true;
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // At most `most` bytes, whatever has arrived within `limit`; `closed` when the server
    // closed the connection.
    std::string readSome(std::size_t most, bool& closed,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::string text(most, '\0');
        closed = false;
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return {};
        const ssize_t got = ::recv(fd_, text.data(), most, 0);
        closed = got <= 0;
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return text;
    }
    // The first reply's text up to its end or `limit`; for a one-request exchange that
    // the server closes or answers with a Content-Length.
    std::string reply(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!complete(text)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

  private:
    static bool complete(const std::string& text) {
        const std::size_t headEnd = text.find("\r\n\r\n");
        if (headEnd == std::string::npos) return false;
        const std::size_t length = text.find("Content-Length: ");
        if (length == std::string::npos || length > headEnd) return false;
        return text.size() >= headEnd + 4 + std::stoul(text.substr(length + 16));
    }

    int fd_;
    bool connected_ = false;
};

// A GET of `path` as a client sends it.
inline std::string get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

}  // namespace sscplan::appserver::testing
