// The draw store's own promises, each case run on an SQLite file and on a PostgreSQL
// database.

#include "appserver/draw_store.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <thread>
#include <vector>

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
    // The first look sets where it starts from; each "changed" is followed by a read.
    if (watcher->changedElsewhere()) watcher->latest(1);
    EXPECT_FALSE(watcher->changedElsewhere());
    std::string error;
    ASSERT_TRUE(writer->insert({draw("20261211", "023", "12345")}, OnStored::kRefuse, error));
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = watcher->changedElsewhere();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(periods(watcher->latest(1)), "20261211-023=12345 ");
    EXPECT_FALSE(watcher->changedElsewhere()) << "one store, one change";
}

// Runs `sql` on the store as another program would; false when the store refuses it.
bool runSql(Backend backend, const std::string& address, const char* sql) {
    if (backend == Backend::kSqlite) {
        sqlite3* db = nullptr;
        const bool done = sqlite3_open(address.c_str(), &db) == SQLITE_OK &&
                          sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return done;
    }
    PGconn* conn = PQconnectdb(address.c_str());
    PGresult* result = PQexec(conn, sql);
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    PQfinish(conn);
    return done;
}

TEST_P(DrawStoreTest, APeriodNoDayHasIsLeftOutAndRefused) {
    const bool sqlite = GetParam() == Backend::kSqlite;
    const std::string table = sqlite ? "draws" : "ssc_draws";
    {
        auto store = open();
        ASSERT_TRUE(store);
        std::string error;
        ASSERT_TRUE(store->insert({draw("20261211", "023", "12345")}, OnStored::kRefuse, error));
    }
    // A store from before the check, with rows another program wrote: opening it checks
    // what is stored from then on and keeps the rows it holds.
    const std::string before =
        sqlite ? "DROP TRIGGER IF EXISTS draws_period_in_day;"
               : "ALTER TABLE ssc_draws DROP CONSTRAINT IF EXISTS ssc_draws_period_in_day;"
                 "UPDATE ssc_meta SET value = '1' WHERE key = 'schema_version';";
    ASSERT_TRUE(runSql(GetParam(), address_,
                       (before + "INSERT INTO " + table +
                        " VALUES('20261211', 121, '2026-12-11 10:00:00', '99999', 1),"
                        "('20261212', 0, '2026-12-12 10:00:00', '88888', 1)")
                           .c_str()));
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(periods(store->latest(1)), "20261211-023=12345 ");
    EXPECT_EQ(periods(store->latest(5)), "20261211-023=12345 ");
    EXPECT_EQ(periods(store->ofDate("20261211")), "20261211-023=12345 ");
    EXPECT_EQ(periods(store->ofDate("20261212")), "");
    for (const std::string& sql :
         {"INSERT INTO " + table + " VALUES('20261213', 0, '2026-12-13 10:00:00', '1', 1)",
          "INSERT INTO " + table + " VALUES('20261213', 121, '2026-12-13 10:00:00', '1', 1)",
          "UPDATE " + table + " SET period = 200 WHERE period = 23"}) {
        EXPECT_FALSE(runSql(GetParam(), address_, sql.c_str())) << sql;
    }
    EXPECT_EQ(periods(store->latest(1)), "20261211-023=12345 ");
}

TEST(PostgresStore, ASecretThatCannotBeReadIsAClearError) {
    testing::PgCluster* cluster = testing::processCluster();
    ASSERT_TRUE(cluster);
    const std::string address = cluster->freshDatabase();
    // A database whose ssc_meta silently keeps no secret: its read finds no row.
    ASSERT_TRUE(runSql(Backend::kPostgres, address,
                       "CREATE TABLE ssc_meta(key text PRIMARY KEY, value text NOT NULL);"
                       "CREATE FUNCTION ssc_keep_no_secret() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$BEGIN IF NEW.key = 'secret' THEN RETURN NULL; END IF; RETURN NEW; END$$;"
                       "CREATE TRIGGER ssc_keep_no_secret BEFORE INSERT ON ssc_meta "
                       "FOR EACH ROW EXECUTE FUNCTION ssc_keep_no_secret()"));
    std::string error;
    std::unique_ptr<DrawStore> store;
    EXPECT_NO_THROW(store = DrawStore::open(address, StoreOptions{}, error));
    EXPECT_FALSE(store);
    EXPECT_NE(error.find("ssc_meta holds no secret"), std::string::npos) << error;
}

TEST(PostgresStore, RefusesAStoreFromANewerServerAndHidesPasswords) {
    testing::PgCluster* cluster = testing::processCluster();
    ASSERT_TRUE(cluster);
    const std::string address = cluster->freshDatabase();
    std::string error;
    ASSERT_TRUE(DrawStore::open(address, StoreOptions{}, error)) << error;
    // A later version of the server has migrated this database.
    PGconn* conn = PQconnectdb(address.c_str());
    PQclear(PQexec(conn, "UPDATE ssc_meta SET value = '3' WHERE key = 'schema_version'"));
    PQfinish(conn);
    EXPECT_FALSE(DrawStore::open(address, StoreOptions{}, error));
    EXPECT_NE(error.find("schema version 3, made by a newer ssc-server"), std::string::npos)
        << error;

    const std::string missing = cluster->address("nosuchdb", "pw-Sesame-41");
    EXPECT_FALSE(DrawStore::open(missing, StoreOptions{}, error));
    EXPECT_NE(error.find("nosuchdb"), std::string::npos) << error;
    EXPECT_EQ(error.find("Sesame"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// A TCP socket bound to a free loopback port, "127.0.0.1:PORT" in `host`; -1 on failure.
int loopbackSocket(std::string& host) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    host = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    return fd;
}

TEST(PostgresStore, GivesUpOnAServerThatNeverAnswers) {
    // Accepts connections (the kernel does) and never says a word.
    std::string host;
    const int silent = loopbackSocket(host);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(listen(silent, 8), 0);
    const std::string uri = "postgresql://ssc@" + host + "/draws";
    const auto result = testing::runServer({"add", "20261211", "023", "90817", "--db", uri},
                                           std::chrono::seconds(20));
    close(silent);
    EXPECT_EQ(result.exitCode, 1) << "ended by itself, with an error";
    EXPECT_NE(result.err.find("timeout expired"), std::string::npos) << result.err;
}

// The forms a password could be shown in: as it is, and percent-encoded with upper- or
// lower-case digits.
std::vector<std::string> passwordForms(const std::string& password) {
    std::vector<std::string> forms = {password};
    for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef"}) {
        std::string encoded;
        for (const unsigned char c : password) {
            if (std::isalnum(c)) {
                encoded += static_cast<char>(c);
            } else {
                encoded.append("%").append(1, digits[c >> 4]).append(1, digits[c & 15]);
            }
        }
        forms.push_back(encoded);
    }
    return forms;
}

// Whether `text` shows `password`, each character as it is or percent-encoded.
bool showsPassword(const std::string& text, const std::string& password) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return text.find(password) != std::string::npos || decoded.find(password) != std::string::npos;
}

struct AddressCase {
    std::string address;
    std::vector<std::string> passwords;  // every password written in it
    std::string shown;
};

// Addresses with passwords where a hand-made reading of the URI goes wrong.
const std::vector<AddressCase> kPasswordAddresses = {
    {"postgresql://ssc:S3cret?p%40ss@db.example/draws",
     {"S3cret?p@ss"},
     "postgresql://ssc:***@db.example/draws"},
    {"postgres://ssc:Open%40Sesame@db:5433/draws?sslmode=require",
     {"Open@Sesame"},
     "postgres://ssc:***@db:5433/draws?sslmode=require"},
    {"postgresql://ssc:pass:word%3A9@db/draws", {"pass:word:9"}, "postgresql://ssc:***@db/draws"},
    {"postgresql://%73sc:Sesame%2F%25x@db/draws", {"Sesame/%x"}, "postgresql://ssc:***@db/draws"},
    {"postgresql://ssc@db/draws?password=First-Secret&sslmode=require&password=Second%26Secret",
     {"First-Secret", "Second&Secret"},
     "postgresql://ssc:***@db/draws?sslmode=require"},
    {"postgresql://ssc@db/draws?pass%77ord=Hidden-Key-9",
     {"Hidden-Key-9"},
     "postgresql://ssc:***@db/draws"},
    {"host=db user=ssc password='Open Sesame\\'s' dbname=draws password=Sesame-Again",
     {"Open Sesame's", "Open Sesame\\'s", "Sesame-Again"},
     "user=ssc password=*** dbname=draws host=db"},
    {"postgresql://ssc:Sesame-Six@[::1]:5433/draws",
     {"Sesame-Six"},
     "postgresql://ssc:***@[::1]:5433/draws"},
    {"postgresql://ssc:Sesame-Seven@/draws?host=/run/ssc",
     {"Sesame-Seven"},
     "postgresql://ssc:***@/draws?host=/run/ssc"},
};

TEST(StoreAddress, ShowsNoFormOfThePassword) {
    for (const AddressCase& c : kPasswordAddresses) {
        const std::string shown = displayAddress(c.address);
        EXPECT_EQ(shown, c.shown) << c.address;
        // A message that quotes the address and each password in each form.
        std::string message = "could not connect to \"" + c.address + "\"\n\tgiven";
        for (const std::string& password : c.passwords) {
            for (const std::string& form : passwordForms(password)) message += " '" + form + "'";
        }
        const std::string scrubbed = scrubbedMessage(message + "\n", c.address);
        EXPECT_NE(scrubbed.find("could not connect to \""), std::string::npos) << scrubbed;
        EXPECT_EQ(scrubbed.find('\n'), std::string::npos) << scrubbed;
        for (const std::string& password : c.passwords) {
            EXPECT_FALSE(showsPassword(shown, password)) << shown << " shows " << password;
            EXPECT_FALSE(showsPassword(scrubbed, password)) << scrubbed << " shows " << password;
        }
    }
}

TEST(StoreAddress, TellsPostgresFromFilesAndKeepsWhatHoldsNoPassword) {
    const std::string files[] = {"/var/lib/ssc/draws.sqlite", "postgresql:/draws", "draws.db"};
    for (const std::string& file : files) {
        EXPECT_FALSE(isPostgresAddress(file)) << file;
        EXPECT_EQ(displayAddress(file), file);
    }
    const std::string uris[] = {"postgresql://db.example/draws", "postgres://ssc@db/draws",
                                "postgresql://ssc@db1:5433,db2:5434/draws?connect_timeout=3"};
    for (const std::string& uri : uris) {
        EXPECT_TRUE(isPostgresAddress(uri)) << uri;
        EXPECT_EQ(displayAddress(uri), uri);
        EXPECT_EQ(scrubbedMessage("FATAL:  role \"ssc\" does not exist\n", uri),
                  "FATAL:  role \"ssc\" does not exist");
    }
    EXPECT_EQ(displayAddress("postgresql://ssc:Sesame@[::1/draws"),
              "postgresql://(an address libpq cannot read)");
}

TEST(StoreAddress, AShortPasswordWithholdsAMessageThatMayShowIt) {
    const std::string address = "postgresql://ssc:s@db/draws";
    EXPECT_EQ(displayAddress(address), "postgresql://ssc:***@db/draws");
    // Inside words the letter tells nothing, and "***" in its place would tell it.
    const std::string words = "FATAL:  password authentication failed for user \"ssc\"";
    EXPECT_EQ(scrubbedMessage(words + "\n", address), words);
    const std::string scrubbed = scrubbedMessage("invalid password: s\n", address);
    EXPECT_EQ(scrubbed.find(": s"), std::string::npos) << scrubbed;
    EXPECT_EQ(scrubbed.find("***"), std::string::npos) << scrubbed;
    EXPECT_NE(scrubbed.find("withheld"), std::string::npos) << scrubbed;
}

// The real program on a dead loopback address: its error line names the address without
// any form of the password.
TEST(StoreAddress, TheProgramShowsNoPasswordOfADeadAddress) {
    std::string host;
    const int probe = loopbackSocket(host);
    ASSERT_GE(probe, 0);
    close(probe);  // nothing listens on the port now
    const std::vector<AddressCase> cases = {
        {"postgresql://ssc:S3cret?p%40ss@" + host + "/draws", {"S3cret?p@ss"}, ""},
        {"postgresql://ssc:Open%40Sesame@" + host + "/draws", {"Open@Sesame"}, ""},
        {"postgresql://ssc@" + host + "/draws?password=First-Secret&password=Second%26Secret",
         {"First-Secret", "Second&Secret"},
         ""},
    };
    for (const AddressCase& c : cases) {
        const auto result = testing::runServer(
            {"add", "20261211", "023", "90817", "--db", c.address}, std::chrono::seconds(30));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("ssc-server: postgresql://ssc:***@" + host), std::string::npos)
            << result.err;
        for (const std::string& password : c.passwords) {
            EXPECT_FALSE(showsPassword(result.err, password)) << result.err;
        }
    }
}

}  // namespace
}  // namespace sscplan::appserver
