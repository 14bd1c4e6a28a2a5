/*
 * Keeps the draws in one SQLite file that several server processes may share. open prepares the
 * file: WAL journaling, full sync, the schema and period triggers, a 32-byte secret created once,
 * and a warning for stored rows whose period is outside 1 ... 120. After open, every method that
 * touches the connection holds mutex_, because the connection is opened without SQLite's own
 * mutex. Writes run in BEGIN IMMEDIATE transactions and roll back whole on any failure. Only the
 * process holding an flock on PATH.drawer may write scheduled draws through insertAsDrawer, and
 * changedElsewhere uses data_version to tell when another process has written.
 */
#include "appserver/sqlite_draw_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "appserver/log_line.h"
#include "appserver/schedule.h"
#include "appserver/system_random.h"
#include "common/hex.h"

namespace sscplan::appserver {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// A prepared statement that finalizes itself.
class Statement {
  public:
    // A failed prepare leaves stmt_ null, and ok() reports it. The destructor's sqlite3_finalize
    // is a no-op on a null statement.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    void bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before step.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    int step() { return sqlite3_step(stmt_); }
    void reset() {
        sqlite3_reset(stmt_);
        // Bindings are cleared too, so the next row of a loop never reuses a stale value.
        sqlite3_clear_bindings(stmt_);
    }
    std::string text(int column) const {
        const auto* p = sqlite3_column_text(stmt_, column);
        // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so the
        // text is not cut at an embedded NUL.
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The periods of a day, 001 to 120: a row outside them (written by another program) is
// left out of every read, so that it cannot stop the drawer's timetable.
#define SSC_PERIOD_IN_DAY "period BETWEEN 1 AND 120"
// The macro's upper bound is written out as 120, so this assertion fails if the day's period count
// changes.
static_assert(kPeriodsPerDay == 120);

// A file made before the triggers keeps its rows: they are checked from then on for every
// program that writes the file, while rows already stored stay for the operator to mend
// (set-up names them in a warning).
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS draws("
    "  date TEXT NOT NULL, period INTEGER NOT NULL, draw_time TEXT NOT NULL,"
    "  numbers TEXT NOT NULL, seed INTEGER NOT NULL,"
    "  PRIMARY KEY(date, period)) WITHOUT ROWID;"
    "CREATE TRIGGER IF NOT EXISTS draws_period_in_day BEFORE INSERT ON draws"
    "  WHEN NOT (NEW." SSC_PERIOD_IN_DAY
    ")"
    "  BEGIN SELECT RAISE(ABORT, 'a period is 1 to 120'); END;"
    "CREATE TRIGGER IF NOT EXISTS draws_period_in_day_update BEFORE UPDATE OF period ON draws"
    "  WHEN NOT (NEW." SSC_PERIOD_IN_DAY
    ")"
    "  BEGIN SELECT RAISE(ABORT, 'a period is 1 to 120'); END;";

}  // namespace

std::unique_ptr<SqliteDrawStore> SqliteDrawStore::open(const std::string& path, bool create,
                                                       std::string& error) {
    if (create) {
        const auto folder = std::filesystem::path(path).parent_path();
        std::error_code ec;
        // Only the parent folder is created; SQLite creates the file itself through
        // SQLITE_OPEN_CREATE.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return nullptr;
        }
    } else if (!std::filesystem::exists(path)) {
        error = "no draw store at " + path;
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite may return a handle even when opening fails, so it is closed on this path too.
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteDrawStore> store(new SqliteDrawStore(db, path));
    // If set-up fails, the unique_ptr's destruction closes the connection.
    if (!store->setUp(error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return store;
}

SqliteDrawStore::~SqliteDrawStore() {
    if (drawerLockFd_ >= 0) ::close(drawerLockFd_);
    sqlite3_close(db_);
}

bool SqliteDrawStore::exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite's message for the failing statement is preferred, with the connection's last
        // error as the fallback.
        error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// SQLite answers a journal-mode change that meets another connection's lock with "busy" at
// once, without its busy handler: instances started together on a new file would fail. So
// the switch is tried again, within the same bound as any other wait on the file.
bool SqliteDrawStore::switchToWal(std::string& error) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        // A statement that cannot be prepared counts with the connection's extended error code, so
        // a busy lock met while preparing is retried as well.
        const int result = wal.ok() ? wal.step() : sqlite3_extended_errcode(db_);
        if (result == SQLITE_ROW && wal.text(0) == "wal") return true;
        // The mask 0xff reduces an extended code to its primary code, so every BUSY variant is
        // retried. Any other answer, including a journal mode other than "wal", fails at once.
        if ((result & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
            error = "cannot switch to WAL mode: " + std::string(sqlite3_errmsg(db_));
            return false;
        }
        // The switch is retried every 5 ms until 5000 ms have passed since the first try.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SqliteDrawStore::setUp(std::string& error) {
    // Every later statement on this connection waits up to 5 s for another process's lock before
    // it reports busy.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (!switchToWal(error)) return false;
    if (!exec("PRAGMA synchronous=FULL", error)) return false;
    // The write lock is taken before the schema and secret are checked, so two processes setting
    // up one new file cannot each store a different secret.
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = exec(kSchema, error);
    if (ok) {
        Statement read(db_, "SELECT value FROM meta WHERE key='secret'");
        if (read.step() == SQLITE_ROW) {
            // The stored secret is hex text; a new one is 32 random bytes, stored as 64 hex
            // characters.
            secret_ = hexToBytes(read.text(0));
        } else {
            secret_ = systemRandomBytes(32);
            Statement write(db_, "INSERT INTO meta(key, value) VALUES('secret', ?)");
            write.bind(1, bytesToHex(secret_));
            ok = write.step() == SQLITE_DONE;
            if (!ok) error = sqlite3_errmsg(db_);
        }
    }
    if (!ok) {
        std::string ignored;
        // The rollback's own error is dropped, so error keeps the first fault.
        exec("ROLLBACK", ignored);
        return false;
    }
    // The count runs inside the set-up transaction; a result of zero gives no warning.
    Statement outside(db_, "SELECT count(*) FROM draws WHERE NOT (" SSC_PERIOD_IN_DAY ")");
    if (outside.step() == SQLITE_ROW && outside.integer(0) > 0) {
        logLine("warning: " + std::to_string(outside.integer(0)) +
                " stored draws have a period outside 001-120 and are left out of every read");
    }
    return exec("COMMIT", error);
}

bool SqliteDrawStore::claimMode(StoreMode wanted, std::string& error) {
    std::lock_guard lock(mutex_);
    // INSERT OR IGNORE, then read back: of two processes claiming at once, one wins.
    Statement claim(db_, "INSERT OR IGNORE INTO meta(key, value) VALUES('mode', ?)");
    claim.bind(1, storeModeName(wanted));
    if (claim.step() != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    Statement read(db_, "SELECT value FROM meta WHERE key='mode'");
    if (read.step() != SQLITE_ROW) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    if (storeModeFromName(read.text(0)) == wanted) return true;
    error = modeMismatch(read.text(0), wanted);
    return false;
}

std::optional<std::size_t> SqliteDrawStore::insert(const DrawHistory& draws, OnStored onStored,
                                                   std::string& error) {
    std::lock_guard lock(mutex_);
    return insertRows(draws, onStored, error);
}

// The caller must hold mutex_. The whole batch is one transaction, so either every row is stored
// or, on any fault, none is.
std::optional<std::size_t> SqliteDrawStore::insertRows(const DrawHistory& draws, OnStored onStored,
                                                       std::string& error) {
    if (!exec("BEGIN IMMEDIATE", error)) return std::nullopt;
    // kSkip passes over rows whose slot is already stored. Any other OnStored value makes such a
    // row fail the whole batch.
    Statement add(db_, onStored == OnStored::kSkip
                           ? "INSERT OR IGNORE INTO draws(date, period, draw_time, numbers, seed) "
                             "VALUES(?,?,?,?,?)"
                           : "INSERT INTO draws(date, period, draw_time, numbers, seed) "
                             "VALUES(?,?,?,?,?)");
    bool ok = add.ok();
    if (!ok) error = sqlite3_errmsg(db_);
    std::size_t stored = 0;
    for (std::size_t i = 0; ok && i < draws.size(); ++i) {
        const DrawRecord& draw = draws[i];
        add.bind(1, draw.date);
        // A period that does not parse is bound as 0, which the insert trigger refuses, failing
        // the batch.
        add.bind(2, static_cast<std::int64_t>(parsePeriodText(draw.periodNo).value_or(0)));
        add.bind(3, draw.drawTime);
        add.bind(4, draw.numbers);
        add.bind(5, static_cast<std::int64_t>(draw.seedValue));
        const sqlite3_int64 before = sqlite3_total_changes64(db_);
        const int rc = add.step();
        if (rc != SQLITE_DONE) {
            ok = false;
            // Only a duplicate slot gets its own message; every other failure, such as a trigger's
            // abort, passes on SQLite's text.
            error = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY
                        ? "period " + displayPeriod(draw) + " is already stored"
                        : std::string(sqlite3_errmsg(db_));
        }
        // The change count grows by 1 for a stored row and by 0 for an ignored one. For example,
        // three records with one already stored, under kSkip, return 2.
        stored += static_cast<std::size_t>(sqlite3_total_changes64(db_) - before);
        add.reset();
    }
    if (!ok) {
        std::string ignored;
        exec("ROLLBACK", ignored);
        return std::nullopt;
    }
    if (!exec("COMMIT", error)) return std::nullopt;
    return stored;
}

// SQLite's own locks are record locks on the database file, which a process loses when it
// closes any descriptor of that file; so the drawer's lock is a flock() of a side file. It
// belongs to the open file, and the system lets go of it when the server ends, however it
// ends.
bool SqliteDrawStore::holdsDrawerRole(std::chrono::seconds) {
    std::lock_guard lock(mutex_);
    // Once taken, the role is kept until leaveDrawerRole, without checking the lock again.
    if (drawing_) return true;
    const std::string lockPath = path_ + ".drawer";
    if (drawerLockFd_ < 0) {
        // The descriptor stays open for the store's lifetime, so a later call can retry the lock
        // on it.
        drawerLockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (drawerLockFd_ < 0) {
            // toldOfOtherDrawer_ makes each failure message appear once per run of failed
            // attempts; taking the role resets it.
            if (!std::exchange(toldOfOtherDrawer_, true)) {
                logLine("cannot open " + lockPath + " (" + std::strerror(errno) + "); not drawing");
            }
            return false;
        }
    }
    // The lock is non-blocking, so a process that is refused serves at once and tries again on a
    // later call.
    if (::flock(drawerLockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (!std::exchange(toldOfOtherDrawer_, true)) {
            logLine("another ssc-server draws on " + path_ + " (it holds " + lockPath +
                    "); serving its draws, and drawing when it stops");
        }
        return false;
    }
    drawing_ = true;
    toldOfOtherDrawer_ = false;
    logLine("took the drawer role");
    return true;
}

std::optional<std::size_t> SqliteDrawStore::insertAsDrawer(const DrawHistory& draws,
                                                           std::string& error) {
    std::lock_guard lock(mutex_);
    if (!drawing_) {
        error = "this server does not hold the drawer role";
        return std::nullopt;
    }
    // The role holder always skips stored slots, so drawing a slot that is already present stores
    // nothing and is no fault.
    return insertRows(draws, OnStored::kSkip, error);
}

void SqliteDrawStore::leaveDrawerRole() {
    std::lock_guard lock(mutex_);
    if (!drawing_) return;
    ::flock(drawerLockFd_, LOCK_UN);
    drawing_ = false;
    logLine("lost the drawer role: a due draw could not be stored in time");
}

DrawHistory SqliteDrawStore::query(const char* sql, const std::string* textParam,
                                   std::int64_t intParam) {
    std::lock_guard lock(mutex_);
    Statement select(db_, sql);
    // Each query here has one parameter, ?1, bound as text when textParam is set and as an integer
    // otherwise.
    if (textParam) {
        select.bind(1, *textParam);
    } else {
        select.bind(1, intParam);
    }
    DrawHistory draws;
    // A failed prepare starts from SQLITE_ERROR, so the loop never runs and the call throws.
    int rc = select.ok() ? SQLITE_ROW : SQLITE_ERROR;
    // Rows are read until step stops answering SQLITE_ROW. Only SQLITE_DONE counts as success, so
    // a fault part way through throws instead of returning a partial list.
    while (rc == SQLITE_ROW && (rc = select.step()) == SQLITE_ROW) {
        DrawRecord draw;
        draw.date = select.text(0);
        // The stored integer period is turned back into its text form, for example 23 into "023".
        draw.periodNo = periodText(static_cast<int>(select.integer(1)));
        draw.drawTime = select.text(2);
        draw.numbers = select.text(3);
        // The stored seed is narrowed back to the record's 32-bit field.
        draw.seedValue = static_cast<std::int32_t>(select.integer(4));
        draws.push_back(std::move(draw));
    }
    if (rc != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db_));
    return draws;
}

DrawHistory SqliteDrawStore::latest(std::size_t count) {
    // date is YYYYMMDD text, so sorting it as text is sorting by day. The newest slot comes first,
    // and a count of 0 returns no rows.
    return query(
        "SELECT date, period, draw_time, numbers, seed FROM draws "
        "WHERE " SSC_PERIOD_IN_DAY " ORDER BY date DESC, period DESC LIMIT ?",
        nullptr, static_cast<std::int64_t>(count));
}

DrawHistory SqliteDrawStore::ofDate(const std::string& date) {
    return query(
        "SELECT date, period, draw_time, numbers, seed FROM draws "
        "WHERE date = ? AND " SSC_PERIOD_IN_DAY " ORDER BY period DESC",
        &date, 0);
}

bool SqliteDrawStore::contains(const std::string& date, const std::string& periodNo) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT 1 FROM draws WHERE date = ? AND period = ?");
    select.bind(1, date);
    // A malformed period is looked up as 0.
    select.bind(2, static_cast<std::int64_t>(parsePeriodText(periodNo).value_or(0)));
    const int rc = select.step();
    // A missing row is SQLITE_DONE and gives false; any other step result throws.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db_));
    return rc == SQLITE_ROW;
}

bool SqliteDrawStore::changedElsewhere() {
    std::lock_guard lock(mutex_);
    Statement version(db_, "PRAGMA data_version");
    if (version.step() != SQLITE_ROW) return false;
    const std::int64_t now = version.integer(0);
    // data_version changes when another connection commits to the file. A negative stored value
    // counts as no earlier reading, so that call only records the number, and a failed read
    // reports no change.
    const bool changed = dataVersion_ >= 0 && now != dataVersion_;
    dataVersion_ = now;
    return changed;
}

#undef SSC_PERIOD_IN_DAY

}  // namespace sscplan::appserver
