// The draw store's own promises, each case run on an SQLite file and on a PostgreSQL
// database.

#include "appserver/draw_store.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "appserver/store_address.h"
#include "tests/appserver/server_process.h"
#include "tests/appserver/store_backends.h"

namespace sscplan::appserver {
namespace {

using testing::Backend;

DrawRecord draw(const std::string& date, const std::string& period, const std::string& numbers) {
    return DrawRecord{
        date, period,
        date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + " 10:00:00",
        numbers, 7};
}

std::string periods(const DrawHistory& draws) {
    std::string text;
    for (const DrawRecord& d : draws) text += d.date + "-" + d.periodNo + "=" + d.numbers + " ";
    return text;
}

class DrawStoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        address_ = testing::freshStoreAddress(GetParam(), dir_);
        ASSERT_FALSE(address_.empty());
    }
    std::unique_ptr<DrawStore> open() {
        std::string error;
        auto store = DrawStore::open(address_, StoreOptions{}, error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    testing::TempDir dir_;
    std::string address_;
};

INSTANTIATE_TEST_SUITE_P(BothStores, DrawStoreTest, testing::kBothBackends, testing::backendName);

TEST_P(DrawStoreTest, InsertsAllOrNoneAndSkipsOnlyWhenAsked) {
    struct Case {
        const char* name;
        DrawHistory draws;
        OnStored onStored;
        std::optional<std::size_t> stored;  // rows; none when the insert fails
        const char* error;
        const char* after;  // the store's draws afterwards, newest first
    };
    const DrawRecord a = draw("20261211", "023", "12345");
    const DrawRecord b = draw("20261211", "024", "54321");
    const DrawRecord c = draw("20261212", "001", "00000");
    const DrawRecord aAgain = draw("20261211", "023", "99999");
    const Case cases[] = {
        {"two new draws",
         {a, b},
         OnStored::kRefuse,
         2,
         "",
         "20261211-024=54321 20261211-023=12345 "},
        {"a stored period refused with the batch",
         {c, aAgain},
         OnStored::kRefuse,
         std::nullopt,
         "period 20261211-023 is already stored",
         "20261211-024=54321 20261211-023=12345 "},
        {"a stored period kept, the new one stored",
         {aAgain, c},
         OnStored::kSkip,
         1,
         "",
         "20261212-001=00000 20261211-024=54321 20261211-023=12345 "},
    };
    auto store = open();
    ASSERT_TRUE(store);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string error;
        EXPECT_EQ(store->insert(k.draws, k.onStored, error), k.stored);
        EXPECT_NE(error.find(k.error), std::string::npos) << error;
        EXPECT_EQ(periods(store->latest(10)), k.after);
    }
}

TEST_P(DrawStoreTest, ReadsNewestFirstAndByDate) {
    auto store = open();
    ASSERT_TRUE(store);
    std::string error;
    ASSERT_TRUE(store->insert({draw("20261211", "120", "11111"), draw("20261212", "002", "22222"),
                               draw("20261212", "001", "33333"), draw("20261211", "119", "44444")},
                              OnStored::kRefuse, error))
        << error;
    EXPECT_EQ(periods(store->latest(3)),
              "20261212-002=22222 20261212-001=33333 20261211-120=11111 ");
    EXPECT_EQ(periods(store->ofDate("20261211")), "20261211-120=11111 20261211-119=44444 ");
    EXPECT_EQ(periods(store->ofDate("20261213")), "");
    EXPECT_TRUE(store->contains("20261212", "001"));
    EXPECT_FALSE(store->contains("20261212", "003"));
    const DrawRecord read = store->latest(1).front();
    EXPECT_EQ(read.drawTime, "2026-12-12 10:00:00");
    EXPECT_EQ(read.seedValue, 7);
}

TEST_P(DrawStoreTest, SecretAndModeAreTheStoresNotTheProcesss) {
    std::string error;
    std::string secret;
    {
        auto store = open();
        ASSERT_TRUE(store);
        secret = store->secret();
        EXPECT_EQ(secret.size(), 32u);
        ASSERT_TRUE(store->claimMode(StoreMode::kSimulatedEvery, error)) << error;
    }
    auto again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->secret(), secret);
    EXPECT_TRUE(again->claimMode(StoreMode::kSimulatedEvery, error)) << error;
    EXPECT_FALSE(again->claimMode(StoreMode::kRecorded, error));
    EXPECT_EQ(error,
              "this store holds draws simulated with --simulate-every, not recorded draws "
              "(import/add, serve --no-simulate)");
}

TEST_P(DrawStoreTest, InstancesStartingAtOnceAgreeOnSecretAndMode) {
    constexpr int kInstances = 4;
    std::unique_ptr<DrawStore> stores[kInstances];
    bool claimed[kInstances] = {};
    std::vector<std::thread> starts;
    for (int i = 0; i < kInstances; ++i) {
        starts.emplace_back([&, i] {
            std::string error;
            stores[i] = DrawStore::open(address_, StoreOptions{}, error);
            const StoreMode mode = i % 2 ? StoreMode::kRecorded : StoreMode::kSimulated;
            claimed[i] = stores[i] && stores[i]->claimMode(mode, error);
        });
    }
    for (std::thread& start : starts) start.join();
    int winners = 0;
    for (int i = 0; i < kInstances; ++i) {
        ASSERT_TRUE(stores[i]) << i;
        EXPECT_EQ(stores[i]->secret(), stores[0]->secret()) << i;
        winners += claimed[i];
    }
    EXPECT_EQ(winners, kInstances / 2) << "one mode won, and both instances wanting it";
}

TEST_P(DrawStoreTest, SeesWhatAnotherConnectionStored) {
    auto watcher = open();
    auto writer = open();
    ASSERT_TRUE(watcher && writer);
    watcher->changedElsewhere();  // the first look sets where it starts from
    EXPECT_FALSE(watcher->changedElsewhere());
    std::string error;
    ASSERT_TRUE(writer->insert({draw("20261211", "023", "12345")}, OnStored::kRefuse, error));
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = watcher->changedElsewhere();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(watcher->changedElsewhere()) << "one store, one change";
}

TEST(PostgresStore, RefusesAStoreFromANewerServerAndHidesPasswords) {
    testing::PgCluster* cluster = testing::processCluster();
    ASSERT_TRUE(cluster);
    const std::string address = cluster->freshDatabase();
    std::string error;
    ASSERT_TRUE(DrawStore::open(address, StoreOptions{}, error)) << error;
    // A later version of the server has migrated this database.
    PGconn* conn = PQconnectdb(address.c_str());
    PQclear(PQexec(conn, "UPDATE ssc_meta SET value = '2' WHERE key = 'schema_version'"));
    PQfinish(conn);
    EXPECT_FALSE(DrawStore::open(address, StoreOptions{}, error));
    EXPECT_NE(error.find("schema version 2, made by a newer ssc-server"), std::string::npos)
        << error;

    const std::string missing = cluster->address("nosuchdb", "pw-Sesame-41");
    EXPECT_FALSE(DrawStore::open(missing, StoreOptions{}, error));
    EXPECT_NE(error.find("nosuchdb"), std::string::npos) << error;
    EXPECT_EQ(error.find("Sesame"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(PostgresStore, GivesUpOnAServerThatNeverAnswers) {
    // Accepts connections (the kernel does) and never says a word.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string uri =
        "postgresql://ssc@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/draws";
    const auto result = testing::runServer({"add", "20261211", "023", "90817", "--db", uri},
                                           std::chrono::seconds(20));
    close(silent);
    EXPECT_EQ(result.exitCode, 1) << "ended by itself, with an error";
    EXPECT_NE(result.err.find("timeout expired"), std::string::npos) << result.err;
}

TEST(StoreAddress, TellsPostgresFromFilesAndHidesPasswords) {
    struct Case {
        const char* address;
        bool postgres;
        const char* shown;
    };
    const Case cases[] = {
        {"/var/lib/ssc/draws.sqlite", false, "/var/lib/ssc/draws.sqlite"},
        {"postgresql:/draws", false, "postgresql:/draws"},
        {"postgresql://db.example/draws", true, "postgresql://db.example/draws"},
        {"postgres://ssc@db/draws", true, "postgres://ssc@db/draws"},
        {"postgresql://ssc:Open%40Sesame@db:5433/draws", true,
         "postgresql://ssc:***@db:5433/draws"},
        {"postgresql://ssc@db/draws?password=Sesame&sslmode=require", true,
         "postgresql://ssc@db/draws?password=***&sslmode=require"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPostgresAddress(c.address), c.postgres) << c.address;
        EXPECT_EQ(displayAddress(c.address), c.shown);
    }
    EXPECT_EQ(scrubbedMessage("bad token \"Open%40Sesame\"\n\tnear Open@Sesame\n",
                              "postgresql://ssc:Open%40Sesame@db/draws"),
              "bad token \"***\" near ***");
}

}  // namespace
}  // namespace sscplan::appserver
