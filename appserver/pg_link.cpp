#include "appserver/pg_link.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "appserver/log_line.h"
#include "appserver/store_address.h"

namespace sscplan::appserver {
namespace {

constexpr auto kFirstBackOff = std::chrono::milliseconds(250);
constexpr auto kLongestBackOff = std::chrono::seconds(4);

// Bounds on every wait, placed before the address so that the address's own settings win:
// a host that does not answer fails a connection in 5 s, a silent peer is noticed within
// about 10 s, and no statement runs longer than 10 s. The server is asked for the same
// keep-alives, so that the drawer's lock goes with a connection cut off by the network.
constexpr const char* kKeywords[] = {"connect_timeout",  "keepalives",
                                     "keepalives_idle",  "keepalives_interval",
                                     "keepalives_count", "tcp_user_timeout",
                                     "options",          "application_name",
                                     "dbname",           nullptr};
constexpr const char* kBoundValues[] = {
    "5",
    "1",
    "5",
    "2",
    "3",
    "10000",
    "-c statement_timeout=10000 -c client_min_messages=warning -c tcp_keepalives_idle=5 "
    "-c tcp_keepalives_interval=2 -c tcp_keepalives_count=3 -c tcp_user_timeout=10000",
    "ssc-server"};

// Waits until the answer to the statement sent on `conn` is read whole; false when it has
// not come by `deadline` (or cannot be waited for). A broken connection counts as
// answered: its error is the result.
bool awaitAnswer(PGconn* conn, std::chrono::steady_clock::time_point deadline) {
    while (PQisBusy(conn)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{PQsocket(conn), POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && !PQconsumeInput(conn)) return true;
    }
    return true;
}

}  // namespace

void PgReachability::lost(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (away_) return;
    away_ = true;
    logLine("the database is unreachable (" + why + "); answering from the last draws");
}

void PgReachability::back() {
    std::lock_guard lock(mutex_);
    if (!away_) return;
    away_ = false;
    logLine("the database is reachable again");
}

PgLink::~PgLink() { PQfinish(conn_); }

bool PgLink::connect(std::string& error) {
    PQfinish(conn_);
    std::vector<const char*> values(std::begin(kBoundValues), std::end(kBoundValues));
    values.push_back(address_.c_str());
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(kKeywords, values.data(), 1);
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) {
        fresh_ = true;
        if (std::exchange(madeBefore_, true)) reachability_.reconnected();
        backOff_ = {};
        reachability_.back();
        return true;
    }
    error = conn_ ? scrubbedMessage(PQerrorMessage(conn_), address_) : "out of memory";
    PQfinish(conn_);
    conn_ = nullptr;
    return false;
}

PGconn* PgLink::get() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return conn_;
    if (Clock::now() < nextAttempt_) return nullptr;
    std::string error;
    if (connect(error)) return conn_;
    backOff_ = std::clamp<Clock::duration>(backOff_ * 2, kFirstBackOff, kLongestBackOff);
    nextAttempt_ = Clock::now() + backOff_;
    reachability_.lost(error);
    return nullptr;
}

bool PgLink::takeFresh() { return std::exchange(fresh_, false); }

bool PgLink::readInput() {
    if (!conn_) return false;
    if (PQconsumeInput(conn_) && PQstatus(conn_) == CONNECTION_OK) return true;
    drop();
    return false;
}

void PgLink::drop() {
    // Made again at once: whether the database is away is for that attempt to tell (a
    // connection left over from before an outage is found broken only when it is used).
    PQfinish(conn_);
    conn_ = nullptr;
    nextAttempt_ = {};
}

PgResult PgLink::run(const char* sql, std::initializer_list<std::string> params,
                     Clock::duration wait, std::string& error) {
    const auto deadline = Clock::now() + wait;
    lastState_.clear();
    PGconn* conn = get();
    if (!conn) {
        error = "the database is unreachable";
        return nullptr;
    }
    std::vector<const char*> values;
    for (const std::string& param : params) values.push_back(param.c_str());
    if (!PQsendQueryParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0)) {
        error = scrubbedMessage(PQerrorMessage(conn), address_);
        if (PQstatus(conn) != CONNECTION_OK) drop();
        return nullptr;
    }
    // The last result of the statement is its outcome; each is awaited within the bound.
    PgResult result;
    for (;;) {
        if (!awaitAnswer(conn, deadline)) {
            error = "the database did not answer in time";
            drop();
            return nullptr;
        }
        PGresult* next = PQgetResult(conn);
        if (!next) break;
        result.reset(next);
    }
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    error = scrubbedMessage(PQerrorMessage(conn), address_);
    if (PQstatus(conn) != CONNECTION_OK) {
        drop();
    } else if (const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) {
        lastState_ = state;
    }
    return nullptr;
}

}  // namespace sscplan::appserver
