#include <gtest/gtest.h>

#include <memory>

#include "platform/native_http.h"

namespace {

// The HTTP library's process-wide set-up, held for the whole test run as the program's entry
// holds it for the program's run.
class NativeHttpEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { global_ = std::make_unique<sscplan::NativeHttpSession>(); }
    void TearDown() override { global_.reset(); }

  private:
    std::unique_ptr<sscplan::NativeHttpSession> global_;
};

[[maybe_unused]] ::testing::Environment* const kHttpEnvironment =
    ::testing::AddGlobalTestEnvironment(new NativeHttpEnvironment);

}  // namespace
