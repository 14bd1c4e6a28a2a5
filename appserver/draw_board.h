#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "appserver/draw_screen.h"
#include "appserver/draw_store.h"
#include "draws/draw_record.h"

// What the request threads read: the most recent draws and the announced next draw,
// published as one immutable snapshot whenever the store changes, so that a request never
// waits for the store and always sees a latest draw and its "next" that belong together.

namespace sscplan::appserver {

struct DrawSnapshot {
    DrawHistory recent;                // newest first, at most kSnapshotDraws
    std::string tableText;             // the rows of `recent`, separated by CR LF
    std::vector<std::size_t> rowEnds;  // tableText.substr(0, rowEnds[i]) = the first i+1 rows
    std::string newestText;            // latest draw's five fields + next's three, "| |"
    std::string newestData;            // {"data": newestText}, what newestdraw enciphers
    std::string latestPeriod;          // e.g. "20261211-023"; empty without draws
    std::string panelData;             // the web panel's data document (panelData)
    bool simulated = false;            // the draws are simulated, not official results

    // The first `count` rows of the table, separated by CR LF.
    std::string tableRows(std::size_t count) const;
};

// One draw as a table row: the five fields joined by "|+|".
std::string tableRow(const DrawRecord& draw);

class DrawBoard {
  public:
    static constexpr std::size_t kSnapshotDraws = 1000;

    // `mode`: where the draws published come from; any but kRecorded marks them simulated.
    explicit DrawBoard(StoreMode mode = StoreMode::kRecorded);
    // Lock-free while the snapshot stays the same: each thread keeps the one it last saw
    // and takes the lock only after a publish.
    std::shared_ptr<const DrawSnapshot> current() const;
    // `next`: the announced next draw (date, periodNo, drawTime); none without draws.
    // Stored draws that cannot be served are left out (see DrawScreen).
    void publish(DrawHistory recent, std::optional<DrawRecord> next);
    // Draws read from the store for a request, less the ones that cannot be served.
    DrawHistory servable(DrawHistory draws) const;

  private:
    const bool simulated_;
    const std::uint64_t id_;  // tells the boards apart in the threads' caches
    mutable std::mutex mutex_;
    std::shared_ptr<const DrawSnapshot> current_;
    std::atomic<std::uint64_t> version_{0};
    mutable DrawScreen screen_;
};

}  // namespace sscplan::appserver
