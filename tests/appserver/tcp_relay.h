#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on loopback that a test can cut off as a network partition would: it
// listens on 127.0.0.1 at a free port and forwards every connection to a port of
// 127.0.0.1. While cut it forwards nothing in either direction and closes nothing: what
// either side sends is read and dropped, so no reset and no end reaches the other side.
// When the link is restored, the connections that lost bytes (or saw an end) during the
// cut are closed, as their peers' TCP would reset them once packets flow again; the others
// and new ones are forwarded as before.

namespace sscplan::appserver::testing {

class TcpRelay {
  public:
    // nullptr with `failure` set when it cannot listen.
    static std::unique_ptr<TcpRelay> start(int targetPort, std::string& failure);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    void cut();
    void restore();

  private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool damaged = false;  // lost bytes or an end while cut
    };

    TcpRelay(int listenFd, int port, int targetPort);
    void run();
    void accept();
    // Moves what `from` has to its partner; false when the pair is to be closed.
    bool forward(Pair& pair, bool fromClient);
    void closeDamaged();

    const int listenFd_;
    const int port_;
    const int targetPort_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> cut_{false};
    std::atomic<bool> restored_{false};
    std::atomic<bool> stopping_{false};
    std::vector<Pair> pairs_;  // the relay thread's own
    std::thread thread_;
};

}  // namespace sscplan::appserver::testing
