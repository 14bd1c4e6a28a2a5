#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "platform/native_ports.h"
#include "platform/run_directory.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace sscplan {
namespace {

using testing::readTestFile;
using testing::TempDir;
using testing::testFilePermissions;
using testing::utf8Path;
using testing::writeTestFile;

std::size_t entriesIn(const std::string& directory) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(utf8Path(directory)),
                      std::filesystem::directory_iterator()));
}

TEST(AtomicWriteTest, ReplacesTheFileWithTheAccessOfItsUse) {
    const struct {
        FileUse use;
        unsigned oldMode;  // 0: no file there before
        unsigned newMode;
    } cases[] = {
        {FileUse::kPrivate, 0644, 0600}, {FileUse::kPublic, 0600, 0644},
        {FileUse::kPublic, 0, 0644},     {FileUse::kProgram, 0, 0755},
        {FileUse::kProgram, 0640, 0740}, {FileUse::kProgram, 0751, 0751},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("程序");
        if (c.oldMode != 0) {
            writeTestFile(path, "old");
            std::filesystem::permissions(utf8Path(path),
                                         static_cast<std::filesystem::perms>(c.oldMode));
        }
#ifndef _WIN32
        const mode_t oldMask = ::umask(077);
#endif
        EXPECT_FALSE(writeFileAtomically(path, std::string("new\0bytes", 9), c.use));
#ifdef _WIN32
        // A written file takes its folder's access rules: only the read-only mark shows.
        EXPECT_EQ(testFilePermissions(path).value_or(0) & 0200, 0200u) << c.oldMode;
#else
        ::umask(oldMask);
        EXPECT_EQ(testFilePermissions(path), c.newMode) << c.oldMode;
#endif
        EXPECT_EQ(readTestFile(path), std::string("new\0bytes", 9));
        EXPECT_EQ(entriesIn(dir.text()), 1u) << "no temporary file is left";
    }
}

TEST(AtomicWriteTest, AFailureLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir.file("missing-directory/program");
    EXPECT_EQ(writeFileAtomically(path, "new", FileUse::kPublic),
              std::errc::no_such_file_or_directory);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // A directory in the way of the name: the temporary file is written, then not renamed.
    std::filesystem::create_directory(utf8Path(dir.file("taken")));
    EXPECT_TRUE(writeFileAtomically(dir.file("taken"), "new", FileUse::kPublic));
    EXPECT_EQ(entriesIn(dir.text()), 1u) << "the temporary file is removed";
}

TEST(FileStoreTest, WritesExecutablesAndRemoves) {
    TempDir dir;
    const auto files = makeNativeFileStore();
    const std::string path = dir.file("更新器");
    EXPECT_FALSE(files->exists(path));
    EXPECT_FALSE(files->remove(path));
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(files->writeExecutable(path, bytes));
    EXPECT_TRUE(files->exists(path));
    EXPECT_EQ(readTestFile(path), "\x01\x02\x03");
#ifndef _WIN32
    EXPECT_EQ(testFilePermissions(path), 0755u);
#endif
    EXPECT_TRUE(files->remove(path));
    EXPECT_FALSE(files->exists(path));
}

// Every file operation with Chinese folder and file names and blanks: the name reaches the
// file system as the same characters (the listing shows them), not as bytes of some code
// page.
TEST(ChinesePathTest, EveryOperationTakesChineseNames) {
    const struct {
        const char* folder;
        const char* name;
    } cases[] = {
        {"", "配置.ini"},
        {"平刷 助手", "Zindra平刷后二直选单式.exe"},
        {"开奖/历史 数据", "更新器"},
        {"a b", "c d.txt"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string folder = dir.file(c.folder);
        std::filesystem::create_directories(utf8Path(folder));
        const std::string path = folder + "/" + c.name;
        EXPECT_FALSE(pathExists(path)) << path;
        ASSERT_FALSE(writeFileAtomically(path, "第一", FileUse::kPublic)) << path;
        EXPECT_TRUE(pathExists(path)) << path;
        EXPECT_EQ(readWholeFile(path, 100), "第一") << path;
        EXPECT_FALSE(writeFileAtomically(path, "第二", FileUse::kProgram)) << path;
        const WholeFile replaced = readBoundedFile(path, 100, FileKinds::kRegularOnly);
        EXPECT_EQ(replaced.fault, FileFault::kNone) << path;
        EXPECT_EQ(replaced.bytes, "第二") << path;
        ASSERT_EQ(entriesIn(folder), 1u) << path;
        EXPECT_EQ(testing::utf8Text(
                      std::filesystem::directory_iterator(utf8Path(folder))->path().filename()),
                  c.name);
        EXPECT_EQ(directoryOf(path), folder);
        EXPECT_TRUE(removeFile(path)) << path;
        EXPECT_FALSE(pathExists(path)) << path;
        EXPECT_FALSE(removeFile(path)) << path;
    }
}

TEST(ReadWholeFileTest, HonoursTheLimit) {
    TempDir dir;
    writeTestFile(dir.file("f"), "12345");
    EXPECT_EQ(readWholeFile(dir.file("f"), 5), "12345");
    EXPECT_EQ(readWholeFile(dir.file("f"), 4), std::nullopt);
    EXPECT_EQ(readWholeFile(dir.file("missing"), 5), std::nullopt);
}

TEST(ReadWholeFileTest, NamesWhatKeptTheFileAndTakesOnlyARegularFileWhenAsked) {
    TempDir dir;
    writeTestFile(dir.file("f"), "12345");
#ifdef _WIN32
    const std::string device = "NUL";
#else
    const std::string device = "/dev/null";
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
#endif
    const auto code = [](std::errc e) { return std::make_error_code(e); };
    const struct {
        std::string path;
        std::size_t maxBytes;
        FileKinds kinds;
        FileFault fault;
        std::error_code error;
        std::string bytes;
    } cases[] = {
        {dir.file("f"), 5, FileKinds::kAny, FileFault::kNone, {}, "12345"},
        {dir.file("f"), 5, FileKinds::kRegularOnly, FileFault::kNone, {}, "12345"},
        {dir.file("f"), 4, FileKinds::kAny, FileFault::kTooLarge, {}, ""},
        {dir.file("f"), 4, FileKinds::kRegularOnly, FileFault::kTooLarge, {}, ""},
        {dir.file("missing"), 5, FileKinds::kRegularOnly, FileFault::kCannotOpen,
         code(std::errc::no_such_file_or_directory), ""},
        {dir.file("missing"), 5, FileKinds::kAny, FileFault::kCannotOpen,
         code(std::errc::no_such_file_or_directory), ""},
        {dir.file("missing/f"), 5, FileKinds::kAny, FileFault::kCannotOpen,
         code(std::errc::no_such_file_or_directory), ""},
        // A directory opens, and never reads.
        {dir.text(), 5, FileKinds::kAny, FileFault::kCannotRead, code(std::errc::is_a_directory),
         ""},
        {dir.text(), 5, FileKinds::kRegularOnly, FileFault::kCannotRead,
         code(std::errc::is_a_directory), ""},
#ifndef _WIN32
        // A FIFO without a writer would block the open of any other read. (Windows has no
        // FIFO among its files.)
        {dir.file("fifo"), 5, FileKinds::kRegularOnly, FileFault::kCannotRead,
         code(std::errc::not_supported), ""},
#endif
        {device, 5, FileKinds::kRegularOnly, FileFault::kCannotRead, code(std::errc::not_supported),
         ""},
        {device, 5, FileKinds::kAny, FileFault::kNone, {}, ""},
    };
    for (const auto& c : cases) {
        const WholeFile file = readBoundedFile(c.path, c.maxBytes, c.kinds);
        EXPECT_EQ(file.fault, c.fault) << c.path << " " << c.maxBytes;
        EXPECT_EQ(file.error, c.error) << c.path << " " << c.maxBytes;
        EXPECT_EQ(file.bytes, c.bytes) << c.path << " " << c.maxBytes;
    }
}

TEST(DirectoryOfTest, Paths) {
    EXPECT_EQ(directoryOf("/a/b/c"), "/a/b");
    EXPECT_EQ(directoryOf("/c"), "/");
    EXPECT_EQ(directoryOf("c"), ".");
    EXPECT_EQ(directoryOf("开奖/配置.ini"), "开奖");
#ifdef _WIN32
    EXPECT_EQ(directoryOf("C:\\程序\\a b\\x.exe"), "C:\\程序\\a b");
    EXPECT_EQ(directoryOf("C:\\x.exe"), "C:\\");
    EXPECT_EQ(directoryOf("C:/a\\b/x.exe"), "C:/a\\b");
#endif
}

TEST(ClearReadOnlyTest, MakesAFileWritableAgainAndLeavesAMissingOneAlone) {
    TempDir dir;
    const std::string path = dir.file("只读.ini");
    clearReadOnly(path);
    EXPECT_FALSE(pathExists(path));
    writeTestFile(path, "x");
    std::filesystem::permissions(utf8Path(path), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    ASSERT_EQ(testFilePermissions(path).value_or(0) & 0200, 0u);
    clearReadOnly(path);
    EXPECT_EQ(testFilePermissions(path).value_or(0) & 0200, 0200u);
}

TEST(RunDirectoryTest, HoldsThisTestProgram) {
    const std::string program = programFilePath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(testing::utf8Text(utf8Path(program).parent_path()), runDirectory());
    EXPECT_TRUE(std::filesystem::is_regular_file(utf8Path(program)));
    EXPECT_EQ(utf8Path(program).stem().string(), "platform_tests");
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
#endif
}

}  // namespace
}  // namespace sscplan
