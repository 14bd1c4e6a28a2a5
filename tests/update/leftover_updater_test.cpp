/*
 * Tests updaterPathIn and removeLeftoverUpdater, which deletes an updater file that stands beside
 * the program. Real files cover the plain cases, and StubbornFiles covers the retries, whose pause
 * and number of attempts come from a LeftoverRemoval.
 */
#include "update/leftover_updater.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/native_ports.h"
#include "tests/support/temp_dir.h"

namespace sscplan {
namespace {

using testing::TempDir;

TEST(LeftoverUpdaterTest, TheUpdaterStandsBesideTheProgram) {
#ifdef _WIN32
    // On Windows the name gains ".exe"; elsewhere it has no suffix.
    EXPECT_EQ(updaterPathIn("C:\\程序\\zindra"), "C:\\程序\\zindra\\更新器.exe");
#else
    EXPECT_EQ(updaterPathIn("/opt/zindra"), "/opt/zindra/更新器");
#endif
}

TEST(LeftoverUpdaterTest, RemovesALeftoverUpdater) {
    TempDir dir;
    const std::string updater = updaterPathIn(dir.path().string());
    testing::writeTestFile(updater, "old updater");
    removeLeftoverUpdater(*makeNativeFileStore(), updater);
    EXPECT_FALSE(pathExists(updater));
}

TEST(LeftoverUpdaterTest, NothingThereIsFine) {
    TempDir dir;
    const std::string updater = updaterPathIn(dir.path().string());
    removeLeftoverUpdater(*makeNativeFileStore(), updater);
    EXPECT_FALSE(pathExists(updater));
    // When there is no file to remove, the directory around it is left in place.
    EXPECT_TRUE(pathExists(dir.path().string()));
}

// A file store whose removals fail a given number of times, as Windows refuses to remove
// the file of an updater that is still ending.
class StubbornFiles final : public FileStore {
  public:
    // refusals is the number of remove calls that fail before one succeeds.
    explicit StubbornFiles(int refusals) : refusals_(refusals) {}
    bool exists(const std::string&) override { return present_; }
    bool remove(const std::string&) override {
        ++removals;
        if (refusals_ > 0) {
            --refusals_;
            return false;
        }
        present_ = false;
        return true;
    }
    // Removal never writes, so this always fails.
    bool writeExecutable(const std::string&, std::span<const std::uint8_t>) override {
        return false;
    }
    bool present() const { return present_; }
    int removals = 0;

  private:
    int refusals_;
    bool present_ = true;
};

// No pause between attempts and at most 30 attempts, so the retry tests run at once.
constexpr LeftoverRemoval kQuickRemoval{std::chrono::milliseconds(0), 30};

TEST(LeftoverUpdaterTest, AnUpdaterStillEndingIsRemovedOnceItLetsGo) {
    StubbornFiles files(5);
    removeLeftoverUpdater(files, "更新器", kQuickRemoval);
    EXPECT_FALSE(files.present());
    // Five refusals and then one success make six calls, and the loop stops at the first success.
    EXPECT_EQ(files.removals, 6);
}

TEST(LeftoverUpdaterTest, AnUpdaterThatStaysIsLeftForTheNextStart) {
    StubbornFiles files(1000);
    removeLeftoverUpdater(files, "更新器", kQuickRemoval);
    EXPECT_TRUE(files.present());
    // Every attempt is used up and the file stays.
    EXPECT_EQ(files.removals, kQuickRemoval.attempts);
}

}  // namespace
}  // namespace sscplan
