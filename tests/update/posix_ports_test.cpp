/*
 * Exercises the POSIX platform layer against a real temporary directory. It covers atomic
 * replacement of a file, the file store used for the updater, bounded whole-file reads and the
 * reasons they fail, the running program's path, and starting a detached process.
 * writeFileAtomically returns an error_code that is empty on success. readBoundedFile returns a
 * WholeFile whose fault and error say why no bytes came back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/run_directory.h"
#include "tests/support/temp_dir.h"

namespace sscplan {
namespace {

using testing::readTestFile;
using testing::TempDir;
using testing::writeTestFile;

TEST(AtomicWriteTest, ReplacesTheFileWithExactlyTheGivenMode) {
    TempDir dir;
    const std::string path = dir.file("program");
    writeTestFile(path, "old");
    // A umask of 077 would clear the group and other bits of 0751 if the mode came from the
    // umask-filtered create alone. The exact mode checked below shows that it does not.
    const mode_t oldMask = ::umask(077);
    // The embedded NUL in the 9 bytes shows the contents are written by length, not as a C string.
    // EXPECT_FALSE holds because an empty error_code converts to false.
    EXPECT_FALSE(writeFileAtomically(path, std::string("new\0bytes", 9), 0751));
    ::umask(oldMask);
    EXPECT_EQ(readTestFile(path), std::string("new\0bytes", 9));
    EXPECT_EQ(filePermissions(path), 0751u);
    // Only the target is left in the directory, so the temporary file used for the replacement is
    // gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
}

TEST(AtomicWriteTest, AFailureLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir.file("missing-directory/program");
    // A missing parent directory fails with no_such_file_or_directory and creates nothing.
    EXPECT_EQ(writeFileAtomically(path, "new", 0644), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FileStoreTest, WritesExecutablesAndRemoves) {
    TempDir dir;
    PosixFileStore files;
    const std::string path = dir.file("更新器");
    EXPECT_FALSE(files.exists(path));
    // Removing a file that is not there returns false.
    EXPECT_FALSE(files.remove(path));
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(files.writeExecutable(path, bytes));
    EXPECT_TRUE(files.exists(path));
    EXPECT_EQ(readTestFile(path), "\x01\x02\x03");
    // The store gives a written file kExecutableMode.
    EXPECT_EQ(filePermissions(path), kExecutableMode);
    EXPECT_TRUE(files.remove(path));
    EXPECT_FALSE(files.exists(path));
}

TEST(ReadWholeFileTest, HonoursTheLimit) {
    TempDir dir;
    writeTestFile(dir.file("f"), "12345");
    // The limit is inclusive: five bytes fit a limit of 5 but not 4. Both a file that is too large
    // and a missing file give nullopt.
    EXPECT_EQ(readWholeFile(dir.file("f"), 5), "12345");
    EXPECT_EQ(readWholeFile(dir.file("f"), 4), std::nullopt);
    EXPECT_EQ(readWholeFile(dir.file("missing"), 5), std::nullopt);
}

TEST(ReadWholeFileTest, NamesWhatKeptTheFile) {
    TempDir dir;
    writeTestFile(dir.file("f"), "12345");
    const struct {
        std::string path;
        std::size_t maxBytes;
        FileFault fault;
    } cases[] = {
        {dir.file("f"), 5, FileFault::kNone},
        {dir.file("f"), 4, FileFault::kTooLarge},
        {dir.file("missing"), 5, FileFault::kCannotOpen},
        {dir.path().string(), 5, FileFault::kCannotRead},  // a directory opens, never reads
    };
    for (const auto& c : cases) {
        const WholeFile file = readBoundedFile(c.path, c.maxBytes);
        EXPECT_EQ(file.fault, c.fault) << c.path << " " << c.maxBytes;
        // The bytes are empty whenever a fault is reported.
        EXPECT_EQ(file.bytes, c.fault == FileFault::kNone ? "12345" : "") << c.path;
    }
}

TEST(ReadWholeFileTest, SaysWhyAndTakesOnlyARegularFileWhenAsked) {
    TempDir dir;
    writeTestFile(dir.file("f"), "12345");
    // A named pipe that no process writes to.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const auto code = [](std::errc e) { return std::make_error_code(e); };
    const struct {
        std::string path;
        std::size_t maxBytes;
        // kRegularOnly refuses the FIFO and /dev/null with not_supported, while kAny reads
        // /dev/null with no fault. A directory gives is_a_directory with either kind.
        FileKinds kinds;
        FileFault fault;
        std::error_code error;
    } cases[] = {
        {dir.file("f"), 5, FileKinds::kRegularOnly, FileFault::kNone, {}},
        {dir.file("f"), 4, FileKinds::kRegularOnly, FileFault::kTooLarge, {}},
        {dir.file("missing"), 5, FileKinds::kRegularOnly, FileFault::kCannotOpen,
         code(std::errc::no_such_file_or_directory)},
        {dir.file("missing"), 5, FileKinds::kAny, FileFault::kCannotOpen,
         code(std::errc::no_such_file_or_directory)},
        {dir.path().string(), 5, FileKinds::kAny, FileFault::kCannotRead,
         code(std::errc::is_a_directory)},
        {dir.path().string(), 5, FileKinds::kRegularOnly, FileFault::kCannotRead,
         code(std::errc::is_a_directory)},
        // A FIFO without a writer would block the open of any other read.
        {dir.file("fifo"), 5, FileKinds::kRegularOnly, FileFault::kCannotRead,
         code(std::errc::not_supported)},
        {"/dev/null", 5, FileKinds::kRegularOnly, FileFault::kCannotRead,
         code(std::errc::not_supported)},
        {"/dev/null", 5, FileKinds::kAny, FileFault::kNone, {}},
    };
    for (const auto& c : cases) {
        const WholeFile file = readBoundedFile(c.path, c.maxBytes, c.kinds);
        EXPECT_EQ(file.fault, c.fault) << c.path << " " << c.maxBytes;
        EXPECT_EQ(file.error, c.error) << c.path << " " << c.maxBytes;
    }
}

TEST(DirectoryOfTest, Paths) {
    // The directory of a root-level path is "/", and that of a bare name is ".".
    EXPECT_EQ(directoryOf("/a/b/c"), "/a/b");
    EXPECT_EQ(directoryOf("/c"), "/");
    EXPECT_EQ(directoryOf("c"), ".");
}

TEST(RunDirectoryTest, HoldsThisTestProgram) {
    const std::string program = programFilePath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(std::filesystem::path(program).parent_path().string(), runDirectory());
    // /proc/self/exe is Linux's link to the running executable, so this ties programFilePath to
    // the real test binary.
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
}

// Waits, at most ten seconds, for a file that a started program writes.
std::string awaitFile(const std::string& path) {
    // At most 1000 polls of 10 ms each. readTestFile runs whether or not the file appeared.
    for (int i = 0; i < 1000 && !pathExists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readTestFile(path);
}

TEST(ProcessStarterTest, EachArgumentIsOneArgvEntryAndNoShellTakesPart) {
    TempDir dir;
    const std::string script = dir.file("args.sh");
    const std::string out = dir.file("out");
    // The script writes to "$1.tmp" and renames it, so awaitFile never finds the output half
    // written. Its first argument is the output path itself.
    writeTestFile(script,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$1.tmp\"\n"
                  "mv \"$1.tmp\" \"$1\"\n");
    ::chmod(script.c_str(), 0755);
    PosixProcessStarter starter;
    // A blank, a dollar sign, an empty string and a semicolon each arrive unchanged as their own
    // argument, which a shell would have split, expanded or run.
    ASSERT_TRUE(starter.startDetached(script, {out, "a b", "$HOME", "", "x;y"}));
    EXPECT_EQ(awaitFile(out), "[" + out + "][a b][$HOME][][x;y]");
}

TEST(ProcessStarterTest, AProgramThatCannotRunIsReported) {
    TempDir dir;
    PosixProcessStarter starter;
    // A missing file and a file without execute permission both make startDetached return false
    // rather than start anything.
    EXPECT_FALSE(starter.startDetached(dir.file("missing"), {}));
    writeTestFile(dir.file("not-executable"), "#!/bin/sh\n");
    ::chmod(dir.file("not-executable").c_str(), 0644);
    EXPECT_FALSE(starter.startDetached(dir.file("not-executable"), {}));
}

}  // namespace
}  // namespace sscplan
