/*
 * Creates and manages a throwaway PostgreSQL cluster for a test. `start` makes a private directory
 * under /tmp and takes a free loopback port. When running as root it gives that directory to the
 * postgres user. It then runs initdb with trust authentication and starts the server. Every
 * PostgreSQL tool goes through `runTool`, which runs it as postgres when needed and appends its
 * output to tools.log in the directory. The destructor stops a running server and deletes the
 * directory. freshDatabaseName and freshDatabase create numbered databases over the Unix socket,
 * and `address` and `tcpAddress` build the connection URIs.
 */
#include "tests/appserver/pg_cluster.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/appserver/server_process.h"
#include "tests/support/free_port.h"

namespace sscplan::appserver::testing {
namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
constexpr const char* kUser = "ssc";

}  // namespace

std::unique_ptr<PgCluster> PgCluster::start(std::string& failure) {
    // Under /tmp whatever TMPDIR says: the socket path must stay under 108 bytes, and the
    // postgres user cannot enter /root.
    std::string pattern = "/tmp/ssc-pg-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real directory path from here
    // on.
    if (!::mkdtemp(pattern.data())) {
        failure = "mkdtemp failed";
        return nullptr;
    }
    // A port of 0 means no free loopback port was found.
    const int port = ::sscplan::testing::freeLoopbackPort();
    if (port == 0) {
        failure = "no free port on 127.0.0.1";
        return nullptr;
    }
    // The object exists before initdb so that an early return destroys it and removes the
    // directory; running_ is still false, so no stop is attempted.
    std::unique_ptr<PgCluster> cluster(new PgCluster(pattern, port));
    if (geteuid() == 0) {
        const passwd* postgres = getpwnam("postgres");
        // PostgreSQL will not run as root, so the directory must belong to postgres before initdb
        // runs as that user.
        if (!postgres || chown(pattern.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
            failure = "cannot hand " + pattern + " to the postgres user";
            return nullptr;
        }
    }
    // The data directory goes inside the private directory, with kUser as the superuser, trust
    // authentication, UTF-8, the C locale and no disk sync.
    if (cluster->runTool("initdb", {"-D", pattern + "/data", "-U", kUser, "-A", "trust", "-E",
                                    "UTF8", "--locale=C", "--no-sync", "--no-instructions"}) != 0) {
        failure = "initdb failed";
        return nullptr;
    }
    if (!cluster->startServer()) {
        failure = "the server did not start; see " + pattern + "/log";
        return nullptr;
    }
    return cluster;
}

PgCluster::~PgCluster() {
    // Immediate shutdown, because the process is going away anyway; remove_all takes an error_code
    // so that a leftover file cannot throw from the destructor.
    if (running_) runTool("pg_ctl", {"-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

int PgCluster::runTool(const std::string& tool, const std::vector<std::string>& args) const {
    std::vector<std::string> argv;
    // As root, each tool runs through runuser as the postgres user, so the command becomes
    // runuser, its options, then the tool path.
    if (geteuid() == 0) argv = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    argv.push_back(kBin + tool);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string log = dir_ + "/tools.log";
    // The log is opened in append mode, so the output of every tool run accumulates in one file.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const pid_t pid = spawnProgram(argv, logFd, log);
    ::close(logFd);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A tool killed by a signal reports -1, the same as a failed spawn or wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PgCluster::startServer() {
    // The socket in the private directory, and TCP on loopback only. initdb -A trust has
    // trusted host connections from 127.0.0.1/32 as well.
    const std::string options = "-k " + dir_ + " -p " + std::to_string(port_) +
                                " -c listen_addresses=127.0.0.1 -c fsync=off";
    // `-w` with `-t 30` makes pg_ctl wait up to 30 s for the server to accept connections, so
    // running_ reflects a server that is actually up.
    running_ = runTool("pg_ctl", {"-D", dir_ + "/data", "-l", dir_ + "/log", "-o", options, "-w",
                                  "-t", "30", "start"}) == 0;
    return running_;
}

bool PgCluster::stopServer() {
    const bool stopped =
        runTool("pg_ctl", {"-D", dir_ + "/data", "-m", "fast", "-w", "-t", "30", "stop"}) == 0;
    // When the stop fails, running_ stays true so that the destructor still tries an immediate
    // stop.
    if (stopped) running_ = false;
    return stopped;
}

std::string PgCluster::freshDatabase(const std::string& password) {
    const std::string name = freshDatabaseName();
    return name.empty() ? "" : address(name, password);
}

std::string PgCluster::freshDatabaseName() {
    // Names go draws1, draws2 and so on, counted per cluster, so repeated calls never collide.
    const std::string name = "draws" + std::to_string(++databases_);
    const std::string admin =
        "host=" + dir_ + " port=" + std::to_string(port_) + " user=" + kUser + " dbname=postgres";
    PGconn* conn = PQconnectdb(admin.c_str());
    PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    // ADD_FAILURE marks the test failed but lets it continue; the caller sees an empty name.
    if (!made) ADD_FAILURE() << "cannot create a database: " << PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    return made ? name : "";
}

std::string PgCluster::address(const std::string& name, const std::string& password) const {
    return "postgresql://" + std::string(kUser) + (password.empty() ? "" : ":" + password) + "@/" +
           name + "?host=" + dir_ + "&port=" + std::to_string(port_);
}

std::string PgCluster::tcpAddress(const std::string& name, int port) {
    // Uses no password and takes the port as a parameter, so it can point at a relay as well as at
    // the cluster.
    return "postgresql://" + std::string(kUser) + "@127.0.0.1:" + std::to_string(port) + "/" + name;
}

}  // namespace sscplan::appserver::testing
