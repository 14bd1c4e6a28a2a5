#include "appserver/pg_draw_store.h"

#include <array>
#include <string_view>
#include <utility>

#include "appserver/log_line.h"
#include "appserver/schedule.h"
#include "appserver/store_address.h"
#include "appserver/system_random.h"
#include "common/hex.h"

namespace sscplan::appserver {
namespace {

// The advisory locks of this program: its number, then the lock's own.
constexpr const char* kLockSpace = "1397965635";  // "SSCC"
constexpr const char* kSchemaLock = "1";
constexpr const char* kDrawerLock = "2";

// The channel a new draw is announced on.
constexpr const char* kChannel = "ssc_draws";

// How often an instance that does not draw tries to take the drawer's lock.
constexpr auto kLockRetry = std::chrono::seconds(1);

// The periods of a day, 001 to 120: a row outside them (written by another program) is
// left out of every read, so that it cannot stop the drawer's timetable.
#define SSC_PERIOD_IN_DAY "period BETWEEN 1 AND 120"
static_assert(kPeriodsPerDay == 120);

constexpr const char* kInsert =
    "INSERT INTO ssc_draws(date, period, draw_time, numbers, seed) VALUES($1, $2, $3, $4, $5)";
constexpr const char* kInsertNew =
    "INSERT INTO ssc_draws(date, period, draw_time, numbers, seed) VALUES($1, $2, $3, $4, $5) "
    "ON CONFLICT DO NOTHING";

// Migrations[i] brings the schema from version i to i + 1; the version reached is
// recorded in ssc_meta.
constexpr std::array<const char*, 2> kMigrations = {
    "CREATE TABLE ssc_draws("
    "  date text NOT NULL, period integer NOT NULL, draw_time text NOT NULL,"
    "  numbers text NOT NULL, seed integer NOT NULL,"
    "  PRIMARY KEY(date, period))",
    // NOT VALID: rows stored before are kept (a migration deletes no draws, and a check of
    // old rows would stop every instance from starting); reads leave them out, and set-up
    // names them in a warning.
    "ALTER TABLE ssc_draws ADD CONSTRAINT ssc_draws_period_in_day "
    "CHECK (" SSC_PERIOD_IN_DAY ") NOT VALID",
};

DrawHistory drawsOf(const PGresult* result) {
    DrawHistory draws;
    for (int row = 0; row < PQntuples(result); ++row) {
        DrawRecord draw;
        draw.date = PQgetvalue(result, row, 0);
        draw.periodNo = periodText(std::atoi(PQgetvalue(result, row, 1)));
        draw.drawTime = PQgetvalue(result, row, 2);
        draw.numbers = PQgetvalue(result, row, 3);
        draw.seedValue = static_cast<std::int32_t>(std::atol(PQgetvalue(result, row, 4)));
        draws.push_back(std::move(draw));
    }
    return draws;
}

std::string periodNumber(const std::string& periodNo) {
    return std::to_string(parsePeriodText(periodNo).value_or(0));
}

}  // namespace

PgDrawStore::PgDrawStore(const std::string& address, const StoreOptions& options)
    : checkInterval_(std::chrono::seconds(options.checkSeconds)),
      queries_(address, reachability_),
      listener_(address, reachability_),
      nextCheck_(Clock::now() + checkInterval_),
      drawer_(address, reachability_) {}

std::unique_ptr<PgDrawStore> PgDrawStore::open(const std::string& address,
                                               const StoreOptions& options, std::string& error) {
    std::unique_ptr<PgDrawStore> store(new PgDrawStore(address, options));
    std::lock_guard lock(store->queriesMutex_);
    if (!store->queries_.connect(error) || !store->setUp(error)) {
        error = displayAddress(address) + ": " + error;
        return nullptr;
    }
    return store;
}

template <typename Steps>
bool PgDrawStore::transaction(Steps steps, std::string& error) {
    return transaction(queries_, kLongestStatement, steps, error);
}

template <typename Steps>
bool PgDrawStore::transaction(PgLink& link, Clock::duration wait, Steps steps, std::string& error) {
    if (!link.run("BEGIN", {}, wait, error)) return false;
    if (steps() && link.run("COMMIT", {}, wait, error)) return true;
    std::string ignored;
    if (link.open()) link.run("ROLLBACK", {}, wait, ignored);
    return false;
}

bool PgDrawStore::setUp(std::string& error) {
    // Instances starting at once on an empty database take turns here.
    return transaction(
        [&] {
            if (!queries_.run("SELECT pg_advisory_xact_lock($1::int, $2::int)",
                              {kLockSpace, kSchemaLock}, error) ||
                !queries_.run("CREATE TABLE IF NOT EXISTS ssc_meta("
                              "key text PRIMARY KEY, value text NOT NULL)",
                              {}, error)) {
                return false;
            }
            const PgResult read =
                queries_.run("SELECT value FROM ssc_meta WHERE key = 'schema_version'", {}, error);
            if (!read) return false;
            const std::size_t version =
                PQntuples(read.get()) ? std::strtoul(PQgetvalue(read.get(), 0, 0), nullptr, 10) : 0;
            if (version > kMigrations.size()) {
                error = "the database holds schema version " + std::to_string(version) +
                        ", made by a newer ssc-server";
                return false;
            }
            for (std::size_t step = version; step < kMigrations.size(); ++step) {
                if (!queries_.run(kMigrations[step], {}, error)) return false;
            }
            if (!queries_.run("INSERT INTO ssc_meta(key, value) VALUES('schema_version', $1) "
                              "ON CONFLICT(key) DO UPDATE SET value = EXCLUDED.value",
                              {std::to_string(kMigrations.size())}, error) ||
                !queries_.run("INSERT INTO ssc_meta(key, value) VALUES('secret', $1) "
                              "ON CONFLICT(key) DO NOTHING",
                              {bytesToHex(systemRandomBytes(32))}, error)) {
                return false;
            }
            const PgResult secret =
                queries_.run("SELECT value FROM ssc_meta WHERE key = 'secret'", {}, error);
            if (!secret) return false;
            if (PQntuples(secret.get()) != 1) {
                error = "ssc_meta holds no secret, and none could be stored";
                return false;
            }
            secret_ = hexToBytes(PQgetvalue(secret.get(), 0, 0));
            return warnOfRowsOutsideTheDay(error);
        },
        error);
}

bool PgDrawStore::warnOfRowsOutsideTheDay(std::string& error) {
    const PgResult outside =
        queries_.run("SELECT count(*) FROM ssc_draws WHERE NOT (" SSC_PERIOD_IN_DAY ")", {}, error);
    if (!outside || PQntuples(outside.get()) != 1) return false;
    const std::string rows = PQgetvalue(outside.get(), 0, 0);
    if (rows != "0") {
        logLine("warning: " + rows +
                " stored draws have a period outside 001-120 and are left out of every read");
    }
    return true;
}

bool PgDrawStore::claimMode(StoreMode wanted, std::string& error) {
    std::lock_guard lock(queriesMutex_);
    // Insert if absent, then read back: of two instances claiming at once, one wins.
    if (!queries_.run("INSERT INTO ssc_meta(key, value) VALUES('mode', $1) "
                      "ON CONFLICT(key) DO NOTHING",
                      {storeModeName(wanted)}, error)) {
        return false;
    }
    const PgResult read = queries_.run("SELECT value FROM ssc_meta WHERE key = 'mode'", {}, error);
    if (!read || PQntuples(read.get()) != 1) return false;
    const std::string held = PQgetvalue(read.get(), 0, 0);
    if (storeModeFromName(held) == wanted) return true;
    error = modeMismatch(held, wanted);
    return false;
}

bool PgDrawStore::insertRows(PgLink& link, Clock::duration wait, const char* sql,
                             const DrawHistory& draws, std::size_t& stored, std::string& error) {
    for (const DrawRecord& draw : draws) {
        const PgResult added = link.run(sql,
                                        {draw.date, periodNumber(draw.periodNo), draw.drawTime,
                                         draw.numbers, std::to_string(draw.seedValue)},
                                        wait, error);
        if (!added) {
            if (link.lastState() == "23505") {
                error = "period " + displayPeriod(draw) + " is already stored";
            }
            return false;
        }
        stored += std::strtoul(PQcmdTuples(added.get()), nullptr, 10);
    }
    // Delivered to every listening instance when the transaction commits.
    return link.run("SELECT pg_notify($1, '')", {kChannel}, wait, error) != nullptr;
}

std::optional<std::size_t> PgDrawStore::insert(const DrawHistory& draws, OnStored onStored,
                                               std::string& error) {
    std::lock_guard lock(queriesMutex_);
    std::size_t stored = 0;
    const bool committed = transaction(
        [&] {
            return insertRows(queries_, kLongestStatement,
                              onStored == OnStored::kSkip ? kInsertNew : kInsert, draws, stored,
                              error);
        },
        error);
    return committed ? std::optional(stored) : std::nullopt;
}

// Why an instance cut off from the database cannot store a draw once another has taken
// the role: the draw is stored only in a transaction that first finds the drawer lock held
// by its own session. A session lock is released only by its session ending, so a commit
// in that transaction is a commit by the lock's holder, and while a session holds the lock
// no other can take it. When the connection dies, whatever the client then sends goes to a
// new session, which does not hold the lock and so stores nothing; and the old session's
// statements cannot commit after it has ended, which is what the database waits for (or
// brings about, see endIdleHolder) before another instance can take the lock.
std::optional<std::size_t> PgDrawStore::insertAsDrawer(const DrawHistory& draws,
                                                       std::string& error) {
    std::lock_guard lock(watchMutex_);
    if (!drawing_) {
        error = "this instance does not hold the drawer role";
        return std::nullopt;
    }
    // A drawer whose link has died finds out within the grace, and gives the role up.
    const Clock::duration wait = kDrawerGrace;
    bool fenceHeld = true;
    std::size_t stored = 0;
    const bool committed = transaction(
        drawer_, wait,
        [&] {
            const PgResult fence = drawer_.run(
                "SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted "
                "AND pid = pg_backend_pid() AND classid = $1::oid AND objid = $2::oid "
                "AND objsubid = 2",
                {kLockSpace, kDrawerLock}, wait, error);
            if (!fence) return false;
            fenceHeld = PQntuples(fence.get()) == 1;
            if (!fenceHeld) {
                error = "this session no longer holds the drawer lock";
                return false;
            }
            return insertRows(drawer_, wait, kInsertNew, draws, stored, error);
        },
        error);
    if (committed) return stored;
    // A connection lost, or silent for the whole wait, is dropped, and its lock with it.
    if (!fenceHeld || !drawer_.open()) loseRole(error);
    return std::nullopt;
}

void PgDrawStore::leaveDrawerRole() {
    std::lock_guard lock(watchMutex_);
    if (drawing_) loseRole("a due draw could not be stored in time");
}

void PgDrawStore::loseRole(const std::string& why) {
    drawer_.drop();
    drawing_ = false;
    logLine("lost the drawer role: " + why);
}

DrawHistory PgDrawStore::select(const char* sql, std::initializer_list<std::string> params) {
    std::lock_guard lock(queriesMutex_);
    std::string error;
    const PgResult result = queries_.run(sql, params, error);
    if (!result) throw StoreError(error);
    return drawsOf(result.get());
}

DrawHistory PgDrawStore::latest(std::size_t count) {
    DrawHistory draws = select(
        "SELECT date, period, draw_time, numbers, seed FROM ssc_draws "
        "WHERE " SSC_PERIOD_IN_DAY " ORDER BY date DESC, period DESC LIMIT $1",
        {std::to_string(count)});
    // What a new listener may have missed has been read.
    readOwed_.store(false, std::memory_order_relaxed);
    return draws;
}

DrawHistory PgDrawStore::ofDate(const std::string& date) {
    return select(
        "SELECT date, period, draw_time, numbers, seed FROM ssc_draws "
        "WHERE date = $1 AND " SSC_PERIOD_IN_DAY " ORDER BY period DESC",
        {date});
}

bool PgDrawStore::contains(const std::string& date, const std::string& periodNo) {
    return !select(
                "SELECT date, period, draw_time, numbers, seed FROM ssc_draws "
                "WHERE date = $1 AND period = $2",
                {date, periodNumber(periodNo)})
                .empty();
}

bool PgDrawStore::changedElsewhere() {
    std::lock_guard lock(watchMutex_);
    // Another connection made again means that the database was away, whether or not the
    // listener's own idle connection has shown it yet: the listener is made again at once.
    const std::uint64_t reconnects = reachability_.link().reconnects;
    if (reconnects != listenerReconnects_) {
        listenerReconnects_ = reconnects;
        listener_.drop();
    }
    PGconn* conn = listener_.get();
    if (!conn) return false;
    if (listener_.takeFresh()) {
        std::string error;
        if (!listener_.run((std::string("LISTEN ") + kChannel).c_str(), {}, error)) {
            listener_.drop();
            return false;
        }
        listenerReconnects_ = reachability_.link().reconnects;
        // A new listener may have missed announcements: the store is read, until a read
        // of the latest draws succeeds (the first may meet a connection left from before).
        readOwed_.store(true, std::memory_order_relaxed);
    }
    if (!listener_.readInput()) return false;
    bool announced = readOwed_.load(std::memory_order_relaxed);
    while (PGnotify* notice = PQnotifies(conn)) {
        announced = true;
        PQfreemem(notice);
    }
    // The safety net for an announcement lost on the way.
    if (Clock::now() >= nextCheck_) {
        nextCheck_ = Clock::now() + checkInterval_;
        return true;
    }
    return announced;
}

bool PgDrawStore::holdsDrawerRole(std::chrono::seconds overdue) {
    std::lock_guard lock(watchMutex_);
    if (drawing_) {
        // The lock lives as long as its connection: a connection made again holds none.
        // Whether the session still holds it is asked where it matters, in insertAsDrawer.
        if (drawer_.open() && !drawer_.takeFresh()) return true;
        loseRole("the connection holding the lock was lost");
        return false;
    }
    if (Clock::now() < nextLockTry_) return false;
    nextLockTry_ = Clock::now() + kLockRetry;
    if (overdue >= kDrawerGrace) endIdleHolder(overdue);
    std::string error;
    const PgResult taken = drawer_.run("SELECT pg_try_advisory_lock($1::int, $2::int)",
                                       {kLockSpace, kDrawerLock}, error);
    drawer_.takeFresh();
    drawing_ = taken && PQntuples(taken.get()) == 1 &&
               std::string_view(PQgetvalue(taken.get(), 0, 0)) == "t";
    if (drawing_) logLine("took the drawer role");
    return drawing_;
}

// The database lets go of a lock only when the holder's session ends, and it notices a
// holder cut off by the network only when its keep-alives fail, or never when a proxy in
// between keeps its end of the connection open. A holder that has not run a statement
// since the draw became due is not drawing: its session is ended, which also makes sure
// that nothing it sent earlier can still commit.
void PgDrawStore::endIdleHolder(std::chrono::seconds overdue) {
    std::string error;
    const PgResult ended = drawer_.run(
        "SELECT pg_terminate_backend(l.pid, 2000) FROM pg_locks l "
        "JOIN pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.locktype = 'advisory' AND l.granted AND l.classid = $1::oid "
        "AND l.objid = $2::oid AND l.objsubid = 2 AND l.pid <> pg_backend_pid() "
        "AND a.state_change < now() - make_interval(secs => $3::int)",
        {kLockSpace, kDrawerLock, std::to_string(overdue.count())}, error);
    if (!ended) {
        if (error != std::exchange(lastEndFailure_, error)) {
            logLine("could not end the session of the idle drawer: " + error);
        }
        return;
    }
    lastEndFailure_.clear();
    if (PQntuples(ended.get()) > 0) {
        logLine("ended the session of a drawer that left a draw " +
                std::to_string(overdue.count()) + " s overdue");
    }
}

#undef SSC_PERIOD_IN_DAY

}  // namespace sscplan::appserver
