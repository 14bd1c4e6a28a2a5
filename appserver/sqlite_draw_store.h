#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "appserver/draw_store.h"

// The draw store of one machine: one SQLite file in WAL mode.
//
// Every commit is synchronous=FULL: the WAL is fsynced before a commit returns, so a draw
// that has been served, or an operator's recorded result, survives a power loss as well
// as a killed process. Draws are written once per period (or once per simulated
// interval), so the cost of the fsync does not matter; requests never write.
//
// Operations take turns on one connection. Of several servers on one file only one draws
// (see holdsDrawerRole); the others serve its draws and take the role when it ends.

namespace sscplan::appserver {

class SqliteDrawStore final : public DrawStore {
  public:
    // Opens the store at `path`, creating the file (and its folder) when `create` is set.
    // nullptr with `error` set on failure.
    static std::unique_ptr<SqliteDrawStore> open(const std::string& path, bool create,
                                                 std::string& error);
    ~SqliteDrawStore() override;
    SqliteDrawStore(const SqliteDrawStore&) = delete;
    SqliteDrawStore& operator=(const SqliteDrawStore&) = delete;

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

  private:
    SqliteDrawStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    bool exec(const char* sql, std::string& error);
    // Caller holds mutex_.
    std::optional<std::size_t> insertRows(const DrawHistory& draws, OnStored onStored,
                                          std::string& error);
    bool switchToWal(std::string& error);
    bool setUp(std::string& error);
    DrawHistory query(const char* sql, const std::string* textParam, std::int64_t intParam);

    std::mutex mutex_;
    sqlite3* db_;
    std::string secret_;
    std::int64_t dataVersion_ = -1;

    // The drawer role: a lock on the side file "<path>.drawer", taken by the first server
    // that draws and held while it lives. Opened by the first server only: the operator's
    // commands never ask for the role and write beside it.
    const std::string path_;
    int drawerLockFd_ = -1;
    bool drawing_ = false;
    bool toldOfOtherDrawer_ = false;
};

}  // namespace sscplan::appserver
