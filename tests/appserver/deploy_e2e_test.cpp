// The nginx configuration of deploy/ with two ssc-server instances on one PostgreSQL
// database behind it, all on loopback: the desktop program's client goes on working when
// one instance is killed, and the latest-period GET is answered from nginx's cache.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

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

// The file's commented TLS block, switched on: on `port` of loopback, with a certificate.
struct TlsSite {
    int port = 0;
    std::string certificate;
    std::string key;
};

void switchOnTls(std::string& text, const TlsSite& tls) {
    const auto block = text.find("\n#server {");
    ASSERT_NE(block, std::string::npos);
    std::string rest = text.substr(block);
    replaceAll(rest, "\n#", "\n");
    replaceAll(rest, "listen 443 ssl http2;",
               "listen 127.0.0.1:" + std::to_string(tls.port) + " ssl;");
    replaceAll(rest, "/etc/ssl/ssc/fullchain.pem", tls.certificate);
    replaceAll(rest, "/etc/ssl/ssc/privkey.pem", tls.key);
    text = text.substr(0, block) + rest;
}

// nginx as a child of the test, its files in a directory of the test's own, stopped by the
// destructor.
class Nginx {
  public:
    Nginx(int port, const std::string& a, const std::string& b, const TlsSite* tls = nullptr) {
        std::ifstream in(SSCPLAN_DEPLOY_DIR "/nginx/ssc-server.conf");
        std::ostringstream site;
        site << in.rdbuf();
        std::string text = site.str();
        if (tls) switchOnTls(text, *tls);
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

// A self-signed certificate for 127.0.0.1, made by openssl.
TlsSite makeTlsSite(const testing::TempDir& dir, int port) {
    TlsSite tls{port, dir.file("cert.pem"), dir.file("key.pem")};
    const int devNull = ::open("/dev/null", O_WRONLY);
    const pid_t pid =
        testing::spawnProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                               "-keyout", tls.key, "-out", tls.certificate, "-days", "2", "-subj",
                               "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                              devNull, dir.file("openssl.err"));
    ::close(devNull);
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0) << ::sscplan::testing::readTestFile(dir.file("openssl.err"));
    return tls;
}

// A POST over libcurl, trusting `certificate` for https; the reply body.
std::string post(const std::string& url, const std::string& body, const std::string& certificate) {
    std::string reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, certificate.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 8000L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char* data, std::size_t size, std::size_t count, void* into) {
            static_cast<std::string*>(into)->append(data, size * count);
            return size * count;
        });
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    EXPECT_EQ(rc, CURLE_OK) << url << ": " << curl_easy_strerror(rc);
    return reply;
}

TEST(NginxDeployment, HandsOutHttpsAddressesOnlyBehindItsTlsBlock) {
    if (!std::filesystem::exists(kNginx)) GTEST_SKIP() << "nginx is not installed";
    testing::TempDir dir;
    auto server = testing::startServer(
        {"--db", dir.file("draws.sqlite"), "--listen", "127.0.0.1:0", "--simulate-every", "3600"},
        1);
    ASSERT_TRUE(server);
    const int plainPort = ::sscplan::testing::freeLoopbackPort();
    const TlsSite tls = makeTlsSite(dir, ::sscplan::testing::freeLoopbackPort());
    const std::string instance = server->urls()[0].substr(7);
    Nginx nginx(plainPort, instance, instance, &tls);
    RawClient raw(plainPort);
    ASSERT_TRUE(eventually([&] {
        auto res = raw.get("/newphase");
        return (res && res->status == 200) || !nginx.running();
    }));
    ASSERT_TRUE(nginx.running()) << nginx.errors();

    // Where the client comes in and how the addresses it is handed begin.
    const std::pair<std::string, std::string> fronts[] = {
        {"https://127.0.0.1:" + std::to_string(tls.port), "https://"},
        {"http://127.0.0.1:" + std::to_string(plainPort), "http://"},
    };
    for (const auto& [base, scheme] : fronts) {
        SCOPED_TRACE(base);
        const auto token = testing::replyJson(post(
            base + "/draw", "DATA=GETRAND?" + std::to_string(std::time(nullptr)), tls.certificate));
        const auto init = testing::replyJson(
            post(base + "/appinit.php",
                 testing::callBody("init", {},
                                   protocol::decodeToken(token.value("data", std::string()))),
                 tls.certificate));
        ASSERT_EQ(init.value("errcode", std::string()), "0") << init;
        const auto settings = testing::decodedData(init);
        const std::string host = base.substr(scheme.size());
        for (const char* key : {"advert1", "advert2", "userurl", "drawurl", "newphase", "seo"}) {
            EXPECT_EQ(settings.value(key, std::string()).rfind(scheme + host + "/", 0), 0u)
                << key << ": " << settings;
        }
    }
}

}  // namespace
}  // namespace sscplan::appserver
