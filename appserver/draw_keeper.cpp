/*
 * Runs the background thread that draws simulated results when they are due and keeps the
 * DrawBoard in step with the DrawStore. start settles the drawer role, then either catches up on
 * missed slots or plans the next draw, publishes once and launches run. run calls step on every
 * kWatchInterval tick or at the planned due time, until stop sets stopping_ under the mutex and
 * wakes it. In step, the instance asks for the role while a draw is due or none is planned. It
 * draws and publishes when it holds the role; otherwise it replans and republishes after changes
 * made elsewhere. The atomics carry readings to other threads.
 */
#include "appserver/draw_keeper.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "appserver/log_line.h"
#include "appserver/system_random.h"

namespace sscplan::appserver {
namespace {

// How often the keeper looks for draws other processes stored.
constexpr auto kWatchInterval = std::chrono::milliseconds(250);

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The date and period come from the slot, the draw time is drawnAtUnix in local time, and the
// numbers and seed come from the random helpers.
DrawRecord drawnRecord(const Slot& slot, std::int64_t drawnAtUnix) {
    DrawRecord draw;
    draw.date = dateText(slot.date);
    draw.periodNo = periodText(slot.period);
    draw.drawTime = dateTimeText(toLocal(drawnAtUnix));
    draw.numbers = randomDrawNumbers();
    draw.seedValue = randomSeedValue();
    return draw;
}

}  // namespace

// Example: with the stored latest at period 050 and now just past period 053's time, the walk
// collects 053, 052, 051, stops at 050 and is reversed to 051, 052, 053.
std::vector<Slot> missedSlots(const std::optional<Slot>& latest, LocalSeconds now,
                              std::size_t cap) {
    std::vector<Slot> slots;
    Slot slot = latestSlotAtOrBefore(now);
    // Without a stored draw the walk is limited to one day of slots, whatever cap is.
    const std::size_t wanted = latest ? cap : std::min<std::size_t>(cap, kPeriodsPerDay);
    // Walk back from the newest due slot; the walk ends at the stored latest draw.
    while (slots.size() < wanted) {
        // Slot times are compared, so a stored draw later than now yields no slots at all.
        if (latest && (slotTime(slot) <= slotTime(*latest))) break;
        slots.push_back(slot);
        slot = previousSlot(slot);
    }
    std::reverse(slots.begin(), slots.end());
    return slots;
}

bool DrawKeeper::start(std::string& error) {
    try {
        // The role is asked with zero overdue; recorded mode never asks and never draws.
        drawing_ =
            config_.mode != StoreMode::kRecorded && store_.holdsDrawerRole(std::chrono::seconds(0));
        drawer_.store(drawing_, std::memory_order_relaxed);
        if (drawing_) {
            // A failed catch-up returns before any thread exists, so the caller gets the error and
            // no keeper runs.
            if (!catchUp(error)) return false;
        } else {
            planNext(store_.latest(1), unixNow());
        }
        publish();
        // Set only after the first publish succeeds, so a reading of 0 means the store has not yet
        // confirmed the board.
        confirmedUnix_.store(unixNow(), std::memory_order_relaxed);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Started last, so start's writes to planned_ and drawing_ are finished before run reads them.
    thread_ = std::thread([this] { run(); });
    return true;
}

KeeperReadings DrawKeeper::readings() const {
    // Each field is loaded on its own, so the four values may come from different passes of step.
    return {drawer_.load(std::memory_order_relaxed), confirmedUnix_.load(std::memory_order_relaxed),
            nextDueUnix_.load(std::memory_order_relaxed),
            drawDueUnix_.load(std::memory_order_relaxed)};
}

void DrawKeeper::stop() {
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the mutex keeps run from missing it between its predicate check
        // and its wait.
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread is joinable only after a successful start, so a stop without one, or a second
    // stop from the destructor, just returns.
    if (thread_.joinable()) thread_.join();
}

bool DrawKeeper::catchUp(std::string& error) {
    const std::int64_t now = unixNow();
    const DrawHistory latest = store_.latest(1);
    DrawHistory missed;
    // Timetable mode fills every slot after the stored latest draw, up to kMaxMissedDraws, each
    // stamped with its slot time.
    if (config_.mode == StoreMode::kSimulated) {
        const std::optional<Slot> last = latest.empty() ? std::nullopt : slotOf(latest.front());
        for (const Slot& slot : missedSlots(last, toLocal(now), kMaxMissedDraws)) {
            missed.push_back(drawnRecord(slot, toUnix(slotTime(slot))));
        }
    } else if (config_.mode == StoreMode::kSimulatedEvery && latest.empty()) {
        // A demonstration day: periods 001 to 120 of today, the last one drawn now.
        const LocalDays today = std::chrono::floor<std::chrono::days>(toLocal(now));
        // Period p is stamped (kPeriodsPerDay - p) intervals before now; with 120 periods and
        // everySeconds 5, period 001 falls 595 seconds ago and period 120 falls now.
        for (int period = 1; period <= kPeriodsPerDay; ++period) {
            const std::int64_t at =
                now - std::int64_t{config_.everySeconds} * (kPeriodsPerDay - period);
            missed.push_back(drawnRecord(Slot{today, period}, at));
        }
    }
    if (!missed.empty()) {
        // Periods already stored are skipped, so the count may be below missed.size(); nullopt
        // means nothing could be stored.
        const auto stored = store_.insertAsDrawer(missed, error);
        if (!stored) return false;
        if (*stored > 0) {
            logLine("stored " + std::to_string(*stored) + " missed draws up to " +
                    displayPeriod(missed.back()));
        }
    }
    // Plans from the last missed draw even when it was skipped as already stored, since that
    // period is in the store either way.
    planNext(missed.empty() ? latest : DrawHistory{missed.back()}, now);
    return true;
}

void DrawKeeper::planNext(const DrawHistory& latest, std::int64_t now) {
    // Clearing first means each early return leaves no plan and a drawDueUnix of 0.
    planned_.reset();
    drawDueUnix_.store(0, std::memory_order_relaxed);
    if (latest.empty() || config_.mode == StoreMode::kRecorded) return;
    const auto slot = slotOf(latest.front());
    if (!slot) return;
    Planned next{nextSlot(*slot), 0};
    if (config_.mode == StoreMode::kSimulated) {
        next.dueUnix = toUnix(slotTime(next.slot));
    } else {
        // Due an interval after the latest draw, whenever that was: a draw due long ago is
        // drawn at once (see drawPlanned) and shows as overdue until then.
        const auto drawnAt = parseDateTimeText(latest.front().drawTime);
        // An unreadable draw time falls back to now; e.g. a latest draw at 12:00:00 with
        // everySeconds 10 puts the next one due at 12:00:10.
        next.dueUnix = (drawnAt ? toUnix(*drawnAt) : now) + config_.everySeconds;
    }
    planned_ = next;
    drawDueUnix_.store(next.dueUnix, std::memory_order_relaxed);
}

// Reads planned_ without checking it; its only caller, step, checks it first.
void DrawKeeper::drawPlanned(std::int64_t now) {
    // A timetable draw bears its slot's time; an interval draw the time it is made.
    const std::int64_t drawnAt = config_.mode == StoreMode::kSimulatedEvery
                                     ? std::max(planned_->dueUnix, now)
                                     : planned_->dueUnix;
    const DrawRecord draw = drawnRecord(planned_->slot, drawnAt);
    std::string error;
    const auto stored = store_.insertAsDrawer({draw}, error);
    // One row stored means this instance drew it; zero means the period was already in the store,
    // skipped under OnStored::kSkip.
    if (stored == 1u) {
        logLine("drew " + displayPeriod(draw) + " " + draw.numbers);
    } else if (stored) {
        logLine("period " + displayPeriod(draw) + " was already stored; not drawn here");
    } else {
        noteFailure("could not store the draw " + displayPeriod(draw) + ": " + error);
        // A failure within kDrawerGrace of the due time keeps the role so the next pass retries;
        // e.g. a draw due at T that still fails at T+5 gives it up.
        if (now >= planned_->dueUnix + kDrawerGrace.count()) {
            // Another instance may store it; this one holds the role no longer.
            store_.leaveDrawerRole();
            drawing_ = false;
            drawer_.store(false, std::memory_order_relaxed);
        }
    }
    // Replans from whatever draw the store now holds; when nothing new was stored, the same slot
    // is planned again.
    planNext(store_.latest(1), now);
}

void DrawKeeper::followRole(std::int64_t now) {
    // How long the planned draw has waited: zero when none is planned or it is not yet due.
    const std::int64_t overdue = planned_ ? std::max<std::int64_t>(0, now - planned_->dueUnix) : 0;
    const bool drawer = config_.mode != StoreMode::kRecorded &&
                        store_.holdsDrawerRole(std::chrono::seconds(overdue));
    // On taking the role, catch-up and publish run first; if catch-up fails, drawing_ stays false
    // and a later pass tries again.
    if (drawer && !drawing_) {
        std::string error;
        if (!catchUp(error)) {
            logLine("could not store the missed draws: " + error);
            return;
        }
        publish();
    }
    drawing_ = drawer;
    drawer_.store(drawer, std::memory_order_relaxed);
    // A non-drawer replans from the store, since the drawer may already have stored the draw this
    // instance planned.
    if (!drawing_) planNext(store_.latest(1), now);
}

void DrawKeeper::publish() {
    // The next draw is derived from the newest row that can be served, not from a malformed one.
    DrawHistory recent = board_.servable(store_.latest(DrawBoard::kSnapshotDraws));
    std::optional<DrawRecord> next;
    // Interval mode announces the planned draw at its due time with empty numbers; the other modes
    // announce the timetable slot after the newest draw.
    if (planned_ && config_.mode == StoreMode::kSimulatedEvery) {
        next = DrawRecord{dateText(planned_->slot.date), periodText(planned_->slot.period),
                          dateTimeText(toLocal(planned_->dueUnix)), "", 0};
    } else if (!recent.empty()) {
        if (const auto slot = slotOf(recent.front())) next = scheduledRecord(nextSlot(*slot));
    }
    const auto due = next ? parseDateTimeText(next->drawTime) : std::nullopt;
    // 0 when there is no next draw or its time cannot be parsed.
    nextDueUnix_.store(due ? toUnix(*due) : 0, std::memory_order_relaxed);
    board_.publish(std::move(recent), std::move(next));
}

void DrawKeeper::step(std::int64_t now) {
    const bool draws = config_.mode != StoreMode::kRecorded;
    // Evaluated before followRole, which may replan; the draw condition below is checked again
    // against the plan as it stands afterwards.
    const bool due = planned_ && now >= planned_->dueUnix;
    // Every instance asks for the role while a draw is due, or while none is planned (no
    // draw stored yet); taking it over may catch up past the planned draw.
    if (draws && (due || (!planned_ && !drawing_))) followRole(now);
    if (drawing_ && planned_ && now >= planned_->dueUnix) {
        drawPlanned(now);
        publish();
    } else if (store_.changedElsewhere()) {
        planNext(store_.latest(1), now);
        publish();
    }
    // The confirmation time advances only while the store reports its link reachable.
    if (store_.link().reachable) confirmedUnix_.store(now, std::memory_order_relaxed);
}

void DrawKeeper::noteFailure(const std::string& what) {
    failedThisPass_ = true;
    // A repeat of the last failure is not logged again; run clears lastFailure_ after a pass
    // without failures, so a failure that recurs after a recovery is logged anew.
    if (what == lastFailure_) return;
    lastFailure_ = what;
    logLine(what);
}

void DrawKeeper::run() {
    // The mutex guards only stopping_ and the wait; each step runs unlocked, so stop can set the
    // flag during a pass.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::int64_t now = unixNow();
        lock.unlock();
        try {
            failedThisPass_ = false;
            step(now);
            if (!failedThisPass_) lastFailure_.clear();
        } catch (const StoreError&) {
            // The store has said that the database went away, and logged it; the board
            // keeps its draws.
        } catch (const std::exception& e) {
            noteFailure(std::string("the draw keeper failed: ") + e.what() +
                        "; serving the last draws");
        } catch (...) {
            noteFailure("the draw keeper failed; serving the last draws");
        }
        lock.lock();
        // Wakes at the next watch tick or at the planned due time, whichever is sooner; e.g. a
        // draw due in 100 ms is made after 100 ms rather than 250, and the predicate makes a stop
        // end the wait at once.
        auto until = std::chrono::system_clock::now() + kWatchInterval;
        if (planned_ && planned_->dueUnix > now) {
            until = std::min(until, std::chrono::system_clock::from_time_t(
                                        static_cast<std::time_t>(planned_->dueUnix)));
        }
        wake_.wait_until(lock, until, [this] { return stopping_; });
    }
}

}  // namespace sscplan::appserver
