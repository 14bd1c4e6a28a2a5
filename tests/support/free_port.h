#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// A loopback port free a moment ago: for a program that must be told its port before it
// starts, or an address where nothing listens. 0 when none could be had. (Windows: link
// ws2_32.)

namespace sscplan::testing {

inline int freeLoopbackPort() {
#ifdef _WIN32
    WSADATA version;
    if (::WSAStartup(MAKEWORD(2, 2), &version) != 0) return 0;
    using Length = int;
#else
    using Length = socklen_t;
#endif
    const auto fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Length size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
#ifdef _WIN32
    ::closesocket(fd);
    ::WSACleanup();
#else
    ::close(fd);
#endif
    return port;
}

}  // namespace sscplan::testing
