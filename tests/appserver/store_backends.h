#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/appserver/pg_cluster.h"
#include "tests/support/temp_dir.h"

// The two draw stores, for tests that run the same cases on each.

namespace sscplan::appserver::testing {

using ::sscplan::testing::TempDir;

enum class Backend { kSqlite, kPostgres };

inline const auto kBothBackends = ::testing::Values(Backend::kSqlite, Backend::kPostgres);

std::string backendName(const ::testing::TestParamInfo<Backend>& info);
// The store's name in test listings.
void PrintTo(Backend backend, std::ostream* out);

// The cluster of this test process, started on first use and stopped at its exit; a test
// failure when it cannot be started.
PgCluster* processCluster();

// The address of a new, empty store: a file in `dir` or a fresh database. Empty (with a
// test failure) when none can be made.
std::string freshStoreAddress(Backend backend, const TempDir& dir);

}  // namespace sscplan::appserver::testing
