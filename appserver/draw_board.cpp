/*
 * Builds the immutable snapshots that request threads read, and swaps them in under a mutex.
 * publish screens the draws through the board's DrawScreen and keeps the newest kSnapshotDraws. It
 * renders them as table text and records where each row ends. When there is both a latest draw and
 * an announced next draw, it also renders the newest-draw text and its JSON form. current hands
 * out the published snapshot through a per-thread cache, keyed by board id and by a version
 * counter that publish bumps after each swap.
 */
#include "appserver/draw_board.h"

#include <nlohmann/json.hpp>

#include "appserver/panel_feed.h"

namespace sscplan::appserver {

std::string tableRow(const DrawRecord& draw) {
    return draw.date + "|+|" + draw.periodNo + "|+|" + draw.drawTime + "|+|" + draw.numbers +
           "|+|" + std::to_string(draw.seedValue);
}

// Returns a prefix of tableText that ends at the count-th row's end offset, so no rows are
// rebuilt; a count above the row count is clamped, e.g. with 3 rows tableRows(5) cuts at
// rowEnds[2], the whole text.
std::string DrawSnapshot::tableRows(std::size_t count) const {
    if (count == 0 || rowEnds.empty()) return {};
    return tableText.substr(0, rowEnds[std::min(count, rowEnds.size()) - 1]);
}

namespace {
// Shared by every board, so each board gets a distinct id for the thread-local cache in current.
std::atomic<std::uint64_t> nextBoardId{1};
}  // namespace

DrawBoard::DrawBoard(StoreMode mode)
    : simulated_(mode != StoreMode::kRecorded), id_(nextBoardId++) {
    // Starts with an empty snapshot so that current never returns null before the first publish.
    auto empty = std::make_shared<DrawSnapshot>();
    empty->panelData = panelData({}, std::nullopt);
    empty->simulated = simulated_;
    current_ = std::move(empty);
}

std::shared_ptr<const DrawSnapshot> DrawBoard::current() const {
    // One cache per thread rather than per board: a thread that reads another board sees a
    // different id and fetches again.
    thread_local struct {
        std::uint64_t board = 0;
        std::uint64_t version = 0;
        std::shared_ptr<const DrawSnapshot> snapshot;
    } seen;
    const std::uint64_t version = version_.load(std::memory_order_acquire);
    if (seen.board != id_ || seen.version != version || !seen.snapshot) {
        std::lock_guard lock(mutex_);
        seen.board = id_;
        // The version is reread under the lock so it stays paired with current_, because publish
        // swaps the pointer and bumps the version while holding the same lock.
        seen.version = version_.load(std::memory_order_relaxed);
        seen.snapshot = current_;
    }
    return seen.snapshot;
}

DrawHistory DrawBoard::servable(DrawHistory draws) const {
    return screen_.servable(std::move(draws));
}

void DrawBoard::publish(DrawHistory recent, std::optional<DrawRecord> next) {
    auto snapshot = std::make_shared<DrawSnapshot>();
    recent = screen_.servable(std::move(recent));
    // Screening comes before the cut, so up to kSnapshotDraws servable draws remain, newest first.
    if (recent.size() > kSnapshotDraws) recent.resize(kSnapshotDraws);
    for (const DrawRecord& draw : recent) {
        // CR LF goes only between rows, and each end offset is taken after its row is appended, so
        // a prefix never ends in a separator.
        if (!snapshot->tableText.empty()) snapshot->tableText += "\r\n";
        snapshot->tableText += tableRow(draw);
        snapshot->rowEnds.push_back(snapshot->tableText.size());
    }
    // newestText, newestData and latestPeriod stay empty unless both a latest draw and a next draw
    // exist.
    if (!recent.empty() && next) {
        const DrawRecord& latest = recent.front();
        const std::string sep = "| |";
        snapshot->newestText = latest.date + sep + latest.periodNo + sep + latest.drawTime + sep +
                               latest.numbers + sep + std::to_string(latest.seedValue) + sep +
                               next->date + sep + next->periodNo + sep + next->drawTime;
        nlohmann::ordered_json data;
        data["data"] = snapshot->newestText;
        // Compact output; bytes that are not valid UTF-8 are replaced instead of throwing.
        snapshot->newestData = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        snapshot->latestPeriod = displayPeriod(latest);
    }
    snapshot->panelData = panelData(recent, next);
    snapshot->simulated = simulated_;
    snapshot->recent = std::move(recent);
    // Everything is built before the lock, so readers wait only for the pointer swap.
    std::lock_guard lock(mutex_);
    current_ = std::move(snapshot);
    version_.fetch_add(1, std::memory_order_release);
}

}  // namespace sscplan::appserver
