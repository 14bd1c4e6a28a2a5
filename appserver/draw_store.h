#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "draws/draw_record.h"

// The server's draw store: the draws, the kind of draws it holds and the server secret the
// tokens derive from. Two back ends: an SQLite file (one machine, the default) and a
// PostgreSQL database that several instances share.
//
// Reads throw StoreError when the store cannot answer (the database is away); writes
// return false with an error. All operations are safe to call from any thread.

namespace sscplan::appserver {

// A store holds draws of one kind only, fixed by the first command that uses it.
enum class StoreMode {
    kSimulated,       // simulated on the daily timetable
    kSimulatedEvery,  // simulated every few seconds (demonstrations, tests)
    kRecorded,        // official results, imported or added by an operator
};

std::string storeModeName(StoreMode mode);
std::optional<StoreMode> storeModeFromName(const std::string& name);
// The error of a store that holds `held` (a stored name) when `wanted` was asked for.
std::string modeMismatch(const std::string& held, StoreMode wanted);

// What an insert does with a period that is already stored.
enum class OnStored {
    kRefuse,  // nothing is stored and the error names the period (operator commands)
    kSkip,    // the stored draw stays and the others are stored (the drawer)
};

// How long a due draw may wait for its drawer: a drawer that could not store it by then
// gives the role up, and another process may take the role from a holder that did nothing.
inline constexpr std::chrono::seconds kDrawerGrace{5};

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct StoreOptions {
    bool create = true;     // an SQLite file is made when missing
    int checkSeconds = 60;  // PostgreSQL: the safety-net look for changes missed by LISTEN
};

// How the store's connection is doing, for the health check and the metrics.
struct StoreLink {
    bool reachable = true;
    std::uint64_t reconnects = 0;  // connections made again after one was lost
};

class DrawStore {
  public:
    // An SQLite file, or a PostgreSQL database when `address` is a postgresql:// or
    // postgres:// connection URI. nullptr with `error` set on failure; neither carries a
    // password.
    static std::unique_ptr<DrawStore> open(const std::string& address, const StoreOptions& options,
                                           std::string& error);
    virtual ~DrawStore() = default;

    // Fixes the store's mode when it has none yet; false with `error` naming both modes
    // when the store was made in another one.
    virtual bool claimMode(StoreMode wanted, std::string& error) = 0;

    // The server secret, created with the store (32 random bytes).
    virtual const std::string& secret() const = 0;

    // Stores the draws in one transaction: every one or none. Fields must be validated by
    // the caller. How many rows were stored (fewer than given only with OnStored::kSkip);
    // nullopt with `error` when nothing was.
    virtual std::optional<std::size_t> insert(const DrawHistory& draws, OnStored onStored,
                                              std::string& error) = 0;

    // Newest first (by date, then period).
    virtual DrawHistory latest(std::size_t count) = 0;
    virtual DrawHistory ofDate(const std::string& date) = 0;
    virtual bool contains(const std::string& date, const std::string& periodNo) = 0;

    // True when draws may have been stored by another process since the last call; it may
    // stay true until latest() has read the store.
    virtual bool changedElsewhere() = 0;

    // Whether this process is the one that draws, taking the role when no process holds
    // it; asked before every draw and while a draw is overdue. `overdue` is how long the
    // draw now due has waited: past kDrawerGrace a store may take the role from a holder
    // that has not drawn in that time.
    virtual bool holdsDrawerRole(std::chrono::seconds overdue) = 0;

    // The drawer's insert: the draws not stored yet, each with OnStored::kSkip, stored only
    // while this process holds the drawer role, checked in the transaction that stores
    // them. How many rows were stored; nullopt with `error` when none could be (the role
    // is lost when the store found it gone).
    virtual std::optional<std::size_t> insertAsDrawer(const DrawHistory& draws,
                                                      std::string& error) = 0;

    // Gives the role up (a drawer that could not store a due draw within kDrawerGrace), so
    // that another process may take it.
    virtual void leaveDrawerRole() = 0;

    // A local file is always reachable.
    virtual StoreLink link() const { return {}; }
};

}  // namespace sscplan::appserver
