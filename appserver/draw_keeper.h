#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appserver/draw_board.h"
#include "appserver/draw_store.h"
#include "appserver/schedule.h"

// Keeps the draw board in step with the store: draws the simulated draws when they are
// due and republishes whenever the store changes (also when another process, such as
// "ssc-server add" or another instance on the same database, wrote to it).
//
// Of several instances on one store only the one holding the drawer role draws; an
// instance that takes the role over first catches up on the draws missed, as at start.
// Every instance asks for the role while a draw is due and not stored, and a drawer that
// cannot store a due draw within kDrawerGrace gives the role up. While the store cannot be
// read the board keeps its last snapshot; no failure ends the keeper's thread.

namespace sscplan::appserver {

inline constexpr std::size_t kMaxMissedDraws = 30 * kPeriodsPerDay;

// Timetable slots due after `latest` up to and including `now`, oldest first; without a
// latest draw the last kPeriodsPerDay slots. At most `cap`, the most recent ones.
std::vector<Slot> missedSlots(const std::optional<Slot>& latest, LocalSeconds now, std::size_t cap);

// What the health check and the metrics read of the keeper, from any thread.
struct KeeperReadings {
    bool drawer = false;
    std::int64_t confirmedUnix = 0;  // when the store last confirmed the board; 0 never
    std::int64_t nextDueUnix = 0;    // the announced next draw; 0 none
    // When the next draw of the store (by any instance) is due; 0 when no instance draws
    // (recorded draws) or none is planned yet. Past it by more than a moment, the drawer
    // is late, whichever instance that is.
    std::int64_t drawDueUnix = 0;
};

struct KeeperConfig {
    StoreMode mode = StoreMode::kSimulated;  // kRecorded draws nothing itself
    int everySeconds = 0;                    // the interval of kSimulatedEvery
};

class DrawKeeper {
  public:
    DrawKeeper(DrawStore& store, DrawBoard& board, KeeperConfig config)
        : store_(store), board_(board), config_(config) {}
    ~DrawKeeper() { stop(); }
    DrawKeeper(const DrawKeeper&) = delete;
    DrawKeeper& operator=(const DrawKeeper&) = delete;

    // Fills in the draws missed while no server drew, publishes the board and starts the
    // keeper's thread. False with `error` when the store refuses the missed draws.
    bool start(std::string& error);
    void stop();

    KeeperReadings readings() const;

  private:
    struct Planned {
        Slot slot;
        std::int64_t dueUnix = 0;
    };

    bool catchUp(std::string& error);
    // Takes up or leaves the drawer role as the store says; catches up when taking it.
    void followRole(std::int64_t now);
    // The draw after the store's latest one; none without draws or in kRecorded mode.
    void planNext(const DrawHistory& latest, std::int64_t now);
    void drawPlanned(std::int64_t now);
    void publish();
    void run();
    // One pass of run(); throws what the store or the board throws.
    void step(std::int64_t now);
    // Logs a failure of the keeper's thread once, until it succeeds again or fails another
    // way.
    void noteFailure(const std::string& what);

    DrawStore& store_;
    DrawBoard& board_;
    const KeeperConfig config_;
    std::optional<Planned> planned_;
    bool drawing_ = false;
    std::atomic<bool> drawer_{false};
    std::atomic<std::int64_t> confirmedUnix_{0};
    std::atomic<std::int64_t> nextDueUnix_{0};
    std::atomic<std::int64_t> drawDueUnix_{0};
    std::string lastFailure_;
    bool failedThisPass_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sscplan::appserver
