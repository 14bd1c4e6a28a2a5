#pragma once

#include <memory>
#include <string>
#include <vector>

// A throwaway PostgreSQL cluster for one test process: made with initdb in a fresh
// directory under /tmp, listening on a Unix socket in that directory and on 127.0.0.1 at
// a free port (trusted, as the socket is), stopped and removed at the end. Run as the
// postgres user when the test runs as root, which PostgreSQL refuses to be.

namespace sscplan::appserver::testing {

class PgCluster {
  public:
    // nullptr with `failure` set when the cluster cannot be made or started.
    static std::unique_ptr<PgCluster> start(std::string& failure);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new empty database; its connection URI, with `password` written in it when one is
    // given, empty (a test failure added) on failure.
    std::string freshDatabase(const std::string& password = "");
    // The same, its name.
    std::string freshDatabaseName();
    // The URI of database `name`, with `password` when one is given. The cluster trusts
    // every local connection, so any password is accepted.
    std::string address(const std::string& name, const std::string& password = "") const;
    // The cluster's TCP port on 127.0.0.1, and the URI of database `name` reached through
    // `port` of 127.0.0.1 (the cluster's own, or a relay's in front of it).
    int tcpPort() const { return port_; }
    static std::string tcpAddress(const std::string& name, int port);

    // Stops the server (fast shutdown) and starts it again; false when that fails.
    bool stopServer();
    bool startServer();

  private:
    PgCluster(std::string dir, int port) : dir_(std::move(dir)), port_(port) {}
    // Runs a program of the PostgreSQL installation to its end; its exit status.
    int runTool(const std::string& tool, const std::vector<std::string>& args) const;

    std::string dir_;
    int port_;
    bool running_ = false;
    int databases_ = 0;
};

}  // namespace sscplan::appserver::testing
