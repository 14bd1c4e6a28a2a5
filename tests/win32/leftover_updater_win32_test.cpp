// The leftover updater's removal against Windows' own refusal: a file that another process
// still holds (as the updater that has just started the program may) cannot be removed.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/native_ports.h"
#include "platform/win32/wide_text.h"
#include "tests/support/temp_dir.h"
#include "update/leftover_updater.h"

namespace sscplan {
namespace {

using testing::TempDir;

// The system's file store, counting removals; before the removal numbered `releaseAt` the
// file's holder lets go.
class ReleasingFiles final : public FileStore {
  public:
    ReleasingFiles(HANDLE& holder, int releaseAt) : holder_(holder), releaseAt_(releaseAt) {}
    bool exists(const std::string& path) override { return files_->exists(path); }
    bool remove(const std::string& path) override {
        if (++removals == releaseAt_ && holder_ != INVALID_HANDLE_VALUE) {
            CloseHandle(holder_);
            holder_ = INVALID_HANDLE_VALUE;
        }
        return files_->remove(path);
    }
    bool writeExecutable(const std::string& path, std::span<const std::uint8_t> bytes) override {
        return files_->writeExecutable(path, bytes);
    }
    int removals = 0;

  private:
    HANDLE& holder_;
    int releaseAt_;
    const std::unique_ptr<FileStore> files_ = makeNativeFileStore();
};

class HeldUpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writeTestFile(updater_, "MZ old updater");
        // Open without delete sharing, as a running program's file is.
        holder_ = CreateFileW(widen(updater_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (holder_ != INVALID_HANDLE_VALUE) CloseHandle(holder_);
    }

    TempDir dir_;
    const std::string updater_ = updaterPathIn(dir_.path().string());
    HANDLE holder_ = INVALID_HANDLE_VALUE;
    const LeftoverRemoval quick_{std::chrono::milliseconds(1), 30};
};

TEST_F(HeldUpdaterTest, IsRemovedOnceItsHolderLetsGo) {
    ReleasingFiles files(holder_, 4);
    removeLeftoverUpdater(files, updater_, quick_);
    EXPECT_FALSE(pathExists(updater_));
    EXPECT_EQ(files.removals, 4);
}

TEST_F(HeldUpdaterTest, StaysForTheNextStartWhileHeld) {
    ReleasingFiles files(holder_, 0);
    removeLeftoverUpdater(files, updater_, quick_);
    EXPECT_TRUE(pathExists(updater_));
    EXPECT_EQ(files.removals, quick_.attempts);
}

}  // namespace
}  // namespace sscplan
