#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.h"
#include "tests/support/temp_dir.h"

namespace sscplan {
namespace {

const char* const kSection = "Zindra平刷后二直选单式";
// SimpleIni ends the lines it writes as the platform does; it reads either.
#ifdef _WIN32
const std::string kNewline = "\r\n";
#else
const std::string kNewline = "\n";
#endif

class SettingsFileTest : public ::testing::Test {
  protected:
    // The program's folder may carry a Chinese name and blanks, as the file itself does.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::create_directory(testing::utf8Path(directory_)));
    }

    std::string bytes() const { return testing::readTestFile(path_); }
    void writeBytes(const std::string& content) const { testing::writeTestFile(path_, content); }
    static std::string gbk(const std::string& utf8) { return utf8ToGbk(utf8).value(); }

    testing::TempDir dir_;
    std::string directory_ = dir_.file("平刷 助手");
    std::string path_ = directory_ + "/配置.ini";
};

TEST_F(SettingsFileTest, MissingFileReadsDefaultsAndTheFirstWriteCreatesItInGbk) {
    SettingsFile settings(path_);
    EXPECT_EQ(settings.read(kSection, "公式期数", "3"), "3");
    ASSERT_TRUE(settings.write(kSection, "公式期数", "2"));
    const std::string stored = bytes();
    EXPECT_NE(stored.find(gbk("[Zindra平刷后二直选单式]")), std::string::npos);
    EXPECT_NE(stored.find(gbk("公式期数")), std::string::npos);
    EXPECT_EQ(stored.find("\xEF\xBB\xBF"), std::string::npos);  // no UTF-8 mark
    EXPECT_EQ(settings.read(kSection, "公式期数", "3"), "2");
    EXPECT_EQ(settings.read("其他", "公式期数", "3"), "3");
}

TEST_F(SettingsFileTest, WriteKeepsOtherSectionsKeysAndComments) {
    writeBytes(
        gbk("; 注释\r\n[其他版本]\r\n公式期数=1\r\n[Zindra平刷后二直选单式]\r\n"
            "选择注数=47.5\r\n"));
    SettingsFile settings(path_);
    EXPECT_EQ(settings.read(kSection, "选择注数", "0"), "47.5");
    ASSERT_TRUE(settings.write(kSection, "公式期数", "1"));
    ASSERT_TRUE(settings.write(kSection, "选择注数", "70"));
    EXPECT_EQ(settings.read("其他版本", "公式期数", ""), "1");
    EXPECT_EQ(settings.read(kSection, "选择注数", ""), "70");
    EXPECT_EQ(settings.read(kSection, "公式期数", ""), "1");
    EXPECT_NE(bytes().find(gbk("; 注释")), std::string::npos);
}

// The bytes of the file are the same on every platform, for every character GBK holds; a
// value GBK cannot hold leaves the file as it was.
TEST_F(SettingsFileTest, ValuesAreStoredAsTheSameGbkBytesEverywhere) {
    SettingsFile settings(path_);
    ASSERT_TRUE(settings.write("版本", "说明", "€5·后二—＂丂﨩é"));
    EXPECT_EQ(bytes(), "[\xB0\xE6\xB1\xBE]" + kNewline + "\xCB\xB5\xC3\xF7 = \x80" +
                           "5\xA1\xA4\xBA\xF3\xB6\xFE\xA1\xAA\xA3\xA2\x81\x40\xFE\x4F\xA8\xA6" +
                           kNewline);
    EXPECT_EQ(settings.read("版本", "说明", ""), "€5·后二—＂丂﨩é");
    const std::string before = bytes();
    EXPECT_FALSE(settings.write("版本", "说明", "\xEE\x80\x80"));  // U+E000
    EXPECT_FALSE(settings.write("版本", "说明", "・"));            // U+30FB
    EXPECT_EQ(bytes(), before);
}

TEST_F(SettingsFileTest, FileThatIsNotGbkIsNeitherReadNorOverwritten) {
    const std::string foreign = "[x]\n\x80\xFF\xFE=1\n";
    writeBytes(foreign);
    SettingsFile settings(path_);
    EXPECT_EQ(settings.read("x", "a", "default"), "default");
    EXPECT_FALSE(settings.write(kSection, "公式期数", "2"));
    EXPECT_EQ(bytes(), foreign);
}

TEST_F(SettingsFileTest, FileThatWouldChangeOnEveryRewriteIsLeftAsItIs) {
    // A section header without its "]" runs on into the next line; written back and read
    // again it would gain a line with every save.
    const std::string broken = gbk("[后二单式=3\r\n选择注数]\n选择注数=\n");
    writeBytes(broken);
    SettingsFile settings(path_);
    EXPECT_FALSE(settings.write(kSection, "公式期数", "2"));
    EXPECT_EQ(bytes(), broken);
}

TEST_F(SettingsFileTest, ReadOnlyMarkIsClearedAndMissingFileLeftAlone) {
    SettingsFile settings(path_);
    settings.clearReadOnly();
    EXPECT_FALSE(std::filesystem::exists(testing::utf8Path(path_)));
    ASSERT_TRUE(settings.write(kSection, "公式期数", "3"));
    // On Windows this sets the file's read-only attribute.
    std::filesystem::permissions(testing::utf8Path(path_), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    settings.clearReadOnly();
    EXPECT_NE(testing::testFilePermissions(path_).value_or(0) & 0200, 0u);
    EXPECT_TRUE(settings.write(kSection, "公式期数", "4"));
    EXPECT_EQ(settings.read(kSection, "公式期数", ""), "4");
}

TEST_F(SettingsFileTest, WriteIntoAMissingDirectoryFailsCleanly) {
    SettingsFile settings(directory_ + "/missing/配置.ini");
    EXPECT_FALSE(settings.write(kSection, "公式期数", "3"));
}

}  // namespace
}  // namespace sscplan
