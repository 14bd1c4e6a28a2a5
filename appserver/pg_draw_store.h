#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "appserver/draw_store.h"
#include "appserver/pg_link.h"

// The draw store that several instances share: a PostgreSQL database reached through
// libpq. Requests and writes take turns on one connection; a second one listens for the
// announcement of new draws and a third holds the drawer's advisory lock, so that the
// lock goes with the process that holds it and nothing else.

namespace sscplan::appserver {

class PgDrawStore final : public DrawStore {
  public:
    // Connects, then creates or migrates the schema and creates the secret under an
    // advisory lock. nullptr with a password-free `error` on failure.
    static std::unique_ptr<PgDrawStore> open(const std::string& address,
                                             const StoreOptions& options, std::string& error);

    bool claimMode(StoreMode wanted, std::string& error) override;
    const std::string& secret() const override { return secret_; }
    std::optional<std::size_t> insert(const DrawHistory& draws, OnStored onStored,
                                      std::string& error) override;
    DrawHistory latest(std::size_t count) override;
    DrawHistory ofDate(const std::string& date) override;
    bool contains(const std::string& date, const std::string& periodNo) override;
    bool changedElsewhere() override;
    bool holdsDrawerRole(std::chrono::seconds overdue) override;
    std::optional<std::size_t> insertAsDrawer(const DrawHistory& draws,
                                              std::string& error) override;
    void leaveDrawerRole() override;
    StoreLink link() const override { return reachability_.link(); }

  private:
    using Clock = std::chrono::steady_clock;

    PgDrawStore(const std::string& address, const StoreOptions& options);
    bool setUp(std::string& error);
    // Logs a warning when stored rows have a period no day has. Caller holds queriesMutex_.
    bool warnOfRowsOutsideTheDay(std::string& error);
    // Runs `steps` between BEGIN and COMMIT on the request connection; ROLLBACK when a
    // step fails. Caller holds queriesMutex_.
    template <typename Steps>
    bool transaction(Steps steps, std::string& error);
    // The same on `link`, each statement answered within `wait`.
    template <typename Steps>
    bool transaction(PgLink& link, Clock::duration wait, Steps steps, std::string& error);
    // Inserts `draws` with `sql` (one row each) in the steps of a transaction on `link`;
    // the rows stored, added to `stored`.
    bool insertRows(PgLink& link, Clock::duration wait, const char* sql, const DrawHistory& draws,
                    std::size_t& stored, std::string& error);
    // Ends the session of a drawer-lock holder that has run nothing while the draw waited
    // `overdue`. Caller holds watchMutex_.
    void endIdleHolder(std::chrono::seconds overdue);
    // Caller holds watchMutex_.
    void loseRole(const std::string& why);
    DrawHistory select(const char* sql, std::initializer_list<std::string> params);

    std::string secret_;
    const Clock::duration checkInterval_;
    PgReachability reachability_;

    std::mutex queriesMutex_;
    PgLink queries_;

    std::mutex watchMutex_;
    PgLink listener_;
    Clock::time_point nextCheck_;
    std::uint64_t listenerReconnects_ = 0;  // the store's reconnects when the listener was made
    // Set when a new listener may have missed announcements; cleared by a read of the latest.
    std::atomic<bool> readOwed_{false};
    // The drawer's lock and every draw it stores: a draw is stored only in a transaction
    // of the session that holds the lock.
    PgLink drawer_;
    bool drawing_ = false;
    Clock::time_point nextLockTry_{};
    std::string lastEndFailure_;
};

}  // namespace sscplan::appserver
