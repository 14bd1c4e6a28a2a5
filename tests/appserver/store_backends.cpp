/*
 * Maps each Backend to the name used in gtest listings and parameterized test names. It hands out
 * fresh store addresses: a file in the test's directory for SQLite, or a new database in one
 * PostgreSQL cluster shared by the whole test process.
 */
#include "tests/appserver/store_backends.h"

namespace sscplan::appserver::testing {

namespace {

const char* nameOf(Backend backend) { return backend == Backend::kSqlite ? "Sqlite" : "Postgres"; }

}  // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return nameOf(info.param);
}

void PrintTo(Backend backend, std::ostream* out) { *out << nameOf(backend); }

PgCluster* processCluster() {
    static std::string failure;
    static const std::unique_ptr<PgCluster> cluster = PgCluster::start(failure);
    if (!cluster) ADD_FAILURE() << "no PostgreSQL cluster: " << failure;
    return cluster.get();
}

std::string freshStoreAddress(Backend backend, const TempDir& dir) {
    if (backend == Backend::kSqlite) return dir.file("draws.sqlite");
    PgCluster* cluster = processCluster();
    // Empty when the cluster could not start; `processCluster` has already recorded the failure.
    return cluster ? cluster->freshDatabase() : "";
}

}  // namespace sscplan::appserver::testing
