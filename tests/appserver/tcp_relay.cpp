/*
 * A relay thread runs a poll loop over the listening socket, a wake pipe, and both sockets of
 * every accepted pair. The test thread calls `cut()`, `restore()` and the destructor, which set
 * only atomics and write a byte to the wake pipe so poll returns early. `pairs_` is touched only
 * by the relay thread until `join`. A failed forward closes its pair. While cut, reads are
 * discarded and the pair is marked damaged; the restore flag makes the loop close damaged pairs
 * before its next poll.
 */
#include "tests/appserver/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace sscplan::appserver::testing {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, used by `start`, lets the kernel choose; `getsockname` then reads the port back.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Loops over partial sends. `MSG_NOSIGNAL` turns a closed peer into an error instead of a SIGPIPE
// that would end the test process.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

std::unique_ptr<TcpRelay> TcpRelay::start(int targetPort, std::string& failure) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    // The checks short-circuit, and `address` is reused to learn the port that was bound.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        failure = "the relay cannot listen on 127.0.0.1";
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TcpRelay>(new TcpRelay(fd, ntohs(address.sin_port), targetPort));
}

TcpRelay::TcpRelay(int listenFd, int port, int targetPort)
    : listenFd_(listenFd), port_(port), targetPort_(targetPort) {
    // Without a pipe both wake ends are -1; poll ignores negative descriptors, so stop and restore
    // then wait for the one-second timeout.
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay() {
    // Set before the wake byte so the woken loop exits. The join comes before any close because
    // the thread owns `pairs_`.
    stopping_ = true;
    if (wake_[1] >= 0) (void)::write(wake_[1], "s", 1);
    thread_.join();
    for (Pair& pair : pairs_) {
        closeFd(pair.client);
        closeFd(pair.server);
    }
    ::close(listenFd_);
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

void TcpRelay::cut() { cut_ = true; }

void TcpRelay::restore() {
    cut_ = false;
    restored_ = true;
    // The loop consumes `restored_` once; data that arrives after `cut_` is cleared is forwarded
    // again.
    if (wake_[1] >= 0) (void)::write(wake_[1], "r", 1);
}

void TcpRelay::accept() {
    Pair pair;
    pair.client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (pair.client < 0) return;
    if (cut_) {
        // No packet would reach the server: nothing is connected, what comes is dropped.
        pair.damaged = true;
    } else {
        pair.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(targetPort_);
        if (pair.server < 0 || ::connect(pair.server, reinterpret_cast<const sockaddr*>(&target),
                                         sizeof target) != 0) {
            closeFd(pair.client);
            closeFd(pair.server);
            return;
        }
    }
    pairs_.push_back(pair);
}

bool TcpRelay::forward(Pair& pair, bool fromClient) {
    int& from = fromClient ? pair.client : pair.server;
    const int to = fromClient ? pair.server : pair.client;
    std::array<char, 65536> buffer;
    // Data is read even while cut, so it is consumed and dropped instead of queued.
    const ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
    if (cut_) {
        pair.damaged = true;
        // An end is not passed on; the socket stays open, unread from now on.
        if (got <= 0) closeFd(from);
        return true;
    }
    // False on end (0), error, no partner, or a failed send, and the caller then closes both
    // sockets.
    return got > 0 && to >= 0 && sendAll(to, buffer.data(), static_cast<std::size_t>(got));
}

void TcpRelay::closeDamaged() {
    for (Pair& pair : pairs_) {
        if (!pair.damaged) continue;
        closeFd(pair.client);
        closeFd(pair.server);
    }
    // After the loop above, every damaged pair has both ends at -1 and is removed.
    std::erase_if(pairs_, [](const Pair& pair) { return pair.client < 0 && pair.server < 0; });
}

void TcpRelay::run() {
    while (!stopping_) {
        if (restored_.exchange(false)) closeDamaged();
        std::vector<pollfd> watched = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const Pair& pair : pairs_) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        // On timeout or error the loop goes round to recheck `stopping_` and `restored_`.
        if (::poll(watched.data(), watched.size(), 1000) <= 0) continue;
        if (watched[1].revents) {
            char drained[16];
            (void)::read(wake_[0], drained, sizeof drained);
        }
        std::vector<Pair> kept;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            Pair& pair = pairs_[i];
            bool open = true;
            for (bool fromClient : {true, false}) {
                // Two fixed slots come first, then client and server for each pair; pair 1 uses
                // slots 4 and 5. `accept` runs only after this walk, so the indices still match
                // `pairs_`.
                const pollfd& seen = watched[2 + 2 * i + (fromClient ? 0 : 1)];
                if (open && seen.fd >= 0 && seen.revents) open = forward(pair, fromClient);
            }
            if (open) {
                kept.push_back(pair);
            } else {
                closeFd(pair.client);
                closeFd(pair.server);
            }
        }
        pairs_ = std::move(kept);
        // Accepted last, so a new pair never lines up against this round's slots.
        if (watched[0].revents) accept();
    }
}

}  // namespace sscplan::appserver::testing
