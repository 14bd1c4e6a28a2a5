// A running ssc-server whose stderr is a pipe nobody reads (a stalled journal, a terminal
// left full): it goes on drawing, publishing and answering, and SIGTERM still ends it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "appserver/draw_store.h"
#include "tests/appserver/e2e_support.h"
#include "tests/appserver/store_backends.h"
#include "tests/support/free_port.h"

namespace sscplan::appserver {
namespace {

using testing::Backend;
using testing::eventually;
using testing::RawClient;

// "YYYYMMDDNNN": in the order of the draws.
std::string periodKey(const std::string& date, const std::string& period) { return date + period; }

// Runs a fixture, on each backend, that gives the server a pipe as stderr which the test never
// reads, and keeps the write end to probe with a zero-timeout poll. The test logs requests until
// the pipe is full. It then checks three things while logging is blocked: a later draw is still
// published to the desktop client, the admin port still answers `/health`, and SIGTERM ends the
// server with status 0. `storedLatest` opens the store directly to get the period key to compare
// against.
class StalledLog : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        db_ = testing::freshStoreAddress(GetParam(), dir_);
        ASSERT_FALSE(db_.empty());
        // `O_CLOEXEC` keeps both ends out of processes the test spawns. `ServerProcess::start`
        // puts the write end on the server's stderr.
        ASSERT_EQ(pipe2(errPipe_, O_CLOEXEC), 0);
        fcntl(errPipe_[1], F_SETPIPE_SZ, 4096);  // one page: a few requests fill it
    }
    void TearDown() override {
        for (const int fd : errPipe_) {
            if (fd >= 0) ::close(fd);
        }
    }
    // Whether the server's stderr takes no more bytes.
    bool stderrFull() const {
        // The test shares the pipe's write end, so when nothing is ready within zero time the
        // server's stderr has no room either.
        pollfd writable{errPipe_[1], POLLOUT, 0};
        return ::poll(&writable, 1, 0) == 0;
    }
    // The latest period the store holds, read beside the server.
    std::string storedLatest() {
        std::string error;
        // `create = false`, so a missing store gives the "no store" text instead of a new empty
        // store.
        const auto store = DrawStore::open(db_, StoreOptions{.create = false}, error);
        if (!store) return "no store: " + error;
        const DrawHistory latest = store->latest(1);
        // A date of 8 characters plus a period of 3 gives an 11-character key; plain string order
        // is draw order.
        return latest.empty() ? "" : periodKey(latest.front().date, latest.front().periodNo);
    }

    testing::TempDir dir_;
    std::string db_;
    int errPipe_[2] = {-1, -1};
};

INSTANTIATE_TEST_SUITE_P(BothStores, StalledLog, testing::kBothBackends, testing::backendName);

TEST_P(StalledLog, TheServerKeepsDrawingAndServingAndStopsOnSigterm) {
    // The admin port is fixed ahead of time because `urls()` covers only the `--listen` options.
    const int adminPort = ::sscplan::testing::freeLoopbackPort();
    std::string failure;
    auto server = testing::ServerProcess::start(
        {"--db", db_, "--listen", "127.0.0.1:0", "--admin-listen",
         "127.0.0.1:" + std::to_string(adminPort), "--simulate-every", "1", "--log-requests"},
        1, failure, errPipe_[1]);
    ASSERT_TRUE(server) << failure;

    RawClient raw(server->port(0));
    // Sends at least 400 logged requests, then keeps going until the pipe is full, failing after
    // 100000.
    for (int i = 0; i < 400 || !stderrFull(); ++i) {
        ASSERT_LT(i, 100000) << "stderr never filled";
        ASSERT_EQ(raw.get("/newphase?fill=" + std::to_string(i))->status, 200);
    }
    const std::string storedWhenFull = storedLatest();
    // Eleven characters means a real period key, not "" and not the "no store" text.
    ASSERT_EQ(storedWhenFull.size(), 11u) << storedWhenFull;

    testing::DesktopClient desktop;
    ASSERT_TRUE(desktop.client.init(server->urls()[0] + "/appinit.php", 1017));
    std::string served;
    // Within 30 s the newest served draw must be later than the one stored when stderr filled.
    EXPECT_TRUE(eventually(
        [&] {
            std::vector<std::string> newest;
            if (desktop.client.newestDraw(newest) && newest.size() >= 2) {
                served = periodKey(newest[0], newest[1]);
            }
            return served > storedWhenFull;
        },
        std::chrono::seconds(30)))
        << "no draw published after the log stalled; served " << served << ", stored "
        << storedWhenFull;
    EXPECT_TRUE(stderrFull()) << "the log must still be stalled";
    const auto health = RawClient(adminPort).get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200) << health->body;

    EXPECT_EQ(server->stop(SIGTERM, std::chrono::seconds(60)), 0);
}

}  // namespace
}  // namespace sscplan::appserver
