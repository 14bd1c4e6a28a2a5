#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

#include "appserver/draw_store.h"

// One libpq connection of the PostgreSQL store, made again with back-off after it is lost,
// and the store's note of whether the database is reachable, logged once when it goes and
// once when it returns.

namespace sscplan::appserver {

struct PgResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// Logs the database going away and coming back, once each, whichever connection sees it.
class PgReachability {
  public:
    void lost(const std::string& why);
    void back();
    // A connection was made again after one was lost.
    void reconnected() { reconnects_.fetch_add(1, std::memory_order_relaxed); }
    StoreLink link() const {
        return {!away_.load(std::memory_order_relaxed),
                reconnects_.load(std::memory_order_relaxed)};
    }

  private:
    std::mutex mutex_;
    std::atomic<bool> away_{false};
    std::atomic<std::uint64_t> reconnects_{0};
};

// The longest wait for a statement's answer: the statement time-out and a margin. The
// keep-alives and tcp_user_timeout bound it too, but not when the database is reached
// through a proxy whose own end of the connection stays up and acknowledges everything.
inline constexpr std::chrono::seconds kLongestStatement{12};

class PgLink {
  public:
    PgLink(const std::string& address, PgReachability& reachability)
        : address_(address), reachability_(reachability) {}
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    // Connects now, whatever the back-off; false with a password-free `error`.
    bool connect(std::string& error);
    // The live connection, connecting when the back-off allows; nullptr while away.
    PGconn* get();
    // Whether the connection was made since the last call (session state to set up again).
    bool takeFresh();
    // Whether a connection is open (it may still turn out broken when next used).
    bool open() const { return conn_ != nullptr; }

    // Runs one statement with text parameters. nullptr with `error` set when it fails; a
    // lost connection, or one that has not answered within `wait`, is dropped, to be made
    // again by get().
    PgResult run(const char* sql, std::initializer_list<std::string> params,
                 std::chrono::steady_clock::duration wait, std::string& error);
    PgResult run(const char* sql, std::initializer_list<std::string> params, std::string& error) {
        return run(sql, params, kLongestStatement, error);
    }
    // The SQLSTATE of the last failed statement ("" when the connection failed).
    const std::string& lastState() const { return lastState_; }
    // Reads what the server sent (announcements); false, with the connection dropped, when
    // it is gone.
    bool readInput();
    // Drops the connection after it was found broken.
    void drop();

  private:
    using Clock = std::chrono::steady_clock;

    const std::string address_;
    PgReachability& reachability_;
    PGconn* conn_ = nullptr;
    bool fresh_ = false;
    bool madeBefore_ = false;
    Clock::time_point nextAttempt_{};
    Clock::duration backOff_{};
    std::string lastState_;
};

}  // namespace sscplan::appserver
