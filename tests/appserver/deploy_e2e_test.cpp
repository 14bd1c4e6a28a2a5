// The nginx configuration of deploy/ with two ssc-server instances on one PostgreSQL
// database behind it, all on loopback: the desktop program's client goes on working when
// one instance is killed, and the latest-period GET is answered from nginx's cache.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/appserver/e2e_support.h"
#include "tests/appserver/pg_cluster.h"
#include "tests/support/free_port.h"

namespace sscplan::appserver {
namespace {

using testing::eventually;
using testing::RawClient;

constexpr const char* kNginx = "/usr/sbin/nginx";

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// nginx as a child of the test, its files in a directory of the test's own, stopped by the
// destructor.
class Nginx {
  public:
    Nginx(int port, const std::string& a, const std::string& b) {
        std::ifstream in(SSCPLAN_DEPLOY_DIR "/nginx/ssc-server.conf");
        std::ostringstream site;
        site << in.rdbuf();
        std::string text = site.str();
        replaceAll(text, "127.0.0.1:19301", a);
        replaceAll(text, "127.0.0.1:19302", b);
        replaceAll(text, "listen 19300;", "listen 127.0.0.1:" + std::to_string(port) + ";");
        replaceAll(text, "    listen 19200;\n", "");
        replaceAll(text, "/var/cache/nginx/ssc-server", dir_.file("cache"));
        ::sscplan::testing::writeTestFile(dir_.file("ssc-server.conf"), text);
        const std::string prefix = dir_.file("");
        std::string main = (geteuid() == 0 ? "user root;\n" : "");
        main += "daemon off;\nworker_processes 1;\npid " + prefix + "nginx.pid;\n" + "error_log " +
                prefix + "error.log;\nevents { worker_connections 256; }\n" +
                "http {\n  access_log off;\n";
        for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            main += std::string("  ") + temp + "_temp_path " + prefix + temp + ";\n";
        }
        main += "  include " + prefix + "ssc-server.conf;\n}\n";
        ::sscplan::testing::writeTestFile(dir_.file("nginx.conf"), main);
        const int devNull = ::open("/dev/null", O_WRONLY);
        pid_ = testing::spawnProgram(
            {kNginx, "-p", prefix, "-c", dir_.file("nginx.conf"), "-e", prefix + "error.log"},
            devNull, dir_.file("stderr"));
        ::close(devNull);
    }
    ~Nginx() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    std::string errors() const {
        return ::sscplan::testing::readTestFile(dir_.file("error.log")) +
               ::sscplan::testing::readTestFile(dir_.file("stderr"));
    }

  private:
    testing::TempDir dir_;
    pid_t pid_ = -1;
};

TEST(NginxDeployment, TheClientKeepsWorkingWhenAnInstanceDies) {
    if (!std::filesystem::exists(kNginx)) GTEST_SKIP() << "nginx is not installed";
    std::string failure;
    auto cluster = testing::PgCluster::start(failure);
    ASSERT_TRUE(cluster) << failure;
    const std::string db = cluster->freshDatabase();
    ASSERT_FALSE(db.empty());
    const std::vector<std::string> args = {
        "--db", db, "--listen", "127.0.0.1:0", "--simulate-every", "60"};
    auto a = testing::startServer(args, 1);
    auto b = testing::startServer(args, 1);
    ASSERT_TRUE(a && b);

    const int port = ::sscplan::testing::freeLoopbackPort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Nginx nginx(port, a->urls()[0].substr(7), b->urls()[0].substr(7));
    RawClient raw(port);
    ASSERT_TRUE(eventually([&] {
        auto res = raw.get("/newphase");
        return (res && res->status == 200) || !nginx.running();
    }));
    ASSERT_TRUE(nginx.running()) << nginx.errors();

    // Asked again at once, the latest period comes from nginx's cache.
    auto first = raw.get("/newphase");
    auto second = raw.get("/newphase");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->get_header_value("X-Cache-Status"), "HIT");
    EXPECT_EQ(second->body, first->body);

    testing::DesktopClient desktop;
    ASSERT_TRUE(desktop.client.init("http://" + address + "/appinit.php", 1017))
        << desktop.client.lastError();
    std::vector<std::string> newest;
    ASSERT_TRUE(desktop.client.newestDraw(newest)) << desktop.client.lastError();
    ASSERT_EQ(newest.size(), 8u);

    ASSERT_EQ(a->stop(SIGKILL), -1);
    // Round robin sends every other call to the dead instance: nginx passes it on.
    for (int call = 0; call < 6; ++call) {
        EXPECT_TRUE(desktop.client.newestDraw(newest))
            << call << ": " << desktop.client.lastError();
        DrawTable table;
        EXPECT_TRUE(desktop.client.selectDraw(10, table))
            << call << ": " << desktop.client.lastError();
        EXPECT_EQ(table.size(), 10u);
    }
}

}  // namespace
}  // namespace sscplan::appserver
