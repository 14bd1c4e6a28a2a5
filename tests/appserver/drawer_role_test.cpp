// The drawer role of the PostgreSQL store: a draw is stored only by the session that holds
// the drawer's lock, and a holder that does nothing while a draw waits is replaced.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include "appserver/draw_store.h"
#include "tests/appserver/store_backends.h"

namespace sscplan::appserver {
namespace {

using std::chrono::seconds;

DrawRecord draw(const std::string& period, const std::string& numbers) {
    return DrawRecord{"20261211", period, "2026-12-11 10:00:00", numbers, 7};
}

// Runs one statement of the test's own on `address`; its first value, "" without one.
std::string runSql(const std::string& address, const char* sql) {
    PGconn* conn = PQconnectdb(address.c_str());
    PGresult* result = PQexec(conn, sql);
    std::string value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
        value = PQgetvalue(result, 0, 0);
    } else if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << PQerrorMessage(conn);
    }
    PQclear(result);
    PQfinish(conn);
    return value;
}

// Asks `store` for the role until it has it (its tries are a second apart) or `limit`
// passed.
bool takesRole(DrawStore& store, seconds overdue = seconds(0), seconds limit = seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!store.holdsDrawerRole(overdue)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

constexpr const char* kEndLockHolder =
    "SELECT pg_terminate_backend(pid, 5000) FROM pg_locks "
    "WHERE locktype = 'advisory' AND objid = 2 AND objsubid = 2 AND granted";

class DrawerRole : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::PgCluster* cluster = testing::processCluster();
        ASSERT_TRUE(cluster);
        address_ = cluster->freshDatabase();
        ASSERT_FALSE(address_.empty());
        first_ = open();
        second_ = open();
        ASSERT_TRUE(first_ && second_);
    }
    std::unique_ptr<DrawStore> open() {
        std::string error;
        auto store = DrawStore::open(address_, StoreOptions{}, error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    std::string address_;
    std::unique_ptr<DrawStore> first_;
    std::unique_ptr<DrawStore> second_;
};

TEST_F(DrawerRole, AHolderWhoseSessionEndedStoresNothingAndTheOtherTakesOver) {
    ASSERT_TRUE(first_->holdsDrawerRole(seconds(0)));
    EXPECT_FALSE(second_->holdsDrawerRole(seconds(0)));
    std::string error;
    EXPECT_EQ(second_->insertAsDrawer({draw("023", "11111")}, error), std::nullopt);

    ASSERT_EQ(runSql(address_, kEndLockHolder), "t");
    EXPECT_EQ(first_->insertAsDrawer({draw("023", "22222")}, error), std::nullopt);
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(takesRole(*second_));
    EXPECT_EQ(second_->insertAsDrawer({draw("023", "33333"), draw("024", "44444")}, error), 2u)
        << error;
    // Its connection made again, the first holds no lock: it asks, and may not have it.
    EXPECT_EQ(first_->insertAsDrawer({draw("025", "55555")}, error), std::nullopt);
    EXPECT_FALSE(first_->holdsDrawerRole(seconds(0)));
    EXPECT_EQ(second_->insertAsDrawer({draw("024", "66666")}, error), 0u) << "already stored";

    const DrawHistory stored = second_->latest(10);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].numbers, "44444");
    EXPECT_EQ(stored[1].numbers, "33333");
}

TEST_F(DrawerRole, OnlyAHolderIdleSinceTheDrawWasDueIsReplaced) {
    ASSERT_TRUE(first_->holdsDrawerRole(seconds(0)));
    std::string error;
    ASSERT_EQ(first_->insertAsDrawer({draw("023", "11111")}, error), 1u) << error;
    // The first has just stored: however overdue the next draw looks to the second, the
    // first is drawing and keeps the role.
    EXPECT_FALSE(takesRole(*second_, seconds(60), seconds(3)));
    EXPECT_EQ(first_->insertAsDrawer({draw("024", "22222")}, error), 1u) << error;

    // The first now does nothing while the next draw waits past the grace.
    std::this_thread::sleep_for(kDrawerGrace + seconds(1));
    ASSERT_TRUE(takesRole(*second_, kDrawerGrace));
    EXPECT_EQ(first_->insertAsDrawer({draw("025", "33333")}, error), std::nullopt);
    EXPECT_EQ(second_->insertAsDrawer({draw("025", "44444")}, error), 1u) << error;
    EXPECT_EQ(second_->latest(1).at(0).numbers, "44444");
}

}  // namespace
}  // namespace sscplan::appserver
