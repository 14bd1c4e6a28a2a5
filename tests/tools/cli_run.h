#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/command.h"

namespace sscplan::cli {

// One in-process run of sscplan with its captured streams.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline CliRun runSscplan(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = runCli(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline std::string testData(const std::string& name) {
    return std::string(SSCPLAN_TEST_DATA) + "/" + name;
}

// A file in a temporary directory of its own, removed again with the object.
class TempFile {
  public:
    TempFile(const std::string& name, const std::string& content) : path_(dir_.file(name)) {
        testing::writeTestFile(path_, content);
    }
    const std::string& path() const { return path_; }

  private:
    testing::TempDir dir_;
    std::string path_;
};

}  // namespace sscplan::cli
