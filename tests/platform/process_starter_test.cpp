#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/native_ports.h"
#include "platform/run_directory.h"
#include "tests/support/temp_dir.h"

namespace sscplan {
namespace {

using testing::TempDir;
using testing::utf8Path;
using Arguments = std::vector<std::string>;

#ifdef _WIN32
const char* const kProgramSuffix = ".exe";
// The command line is read twice, by CommandLineToArgvW and by the C runtime.
const int kReadings = 2;
#else
const char* const kProgramSuffix = "";
const int kReadings = 1;
#endif

// What print_arguments writes for the arguments: each ended by a NUL, once per reading.
std::string printed(const Arguments& arguments) {
    std::string one;
    for (const std::string& argument : arguments) one.append(argument).push_back('\0');
    std::string all = one;
    for (int i = 1; i < kReadings; ++i) all.append("\n").append(one);
    return all;
}

// Waits, at most twenty seconds, for a file that a started program writes, until it can be
// read: on Windows the child may still hold the file open just after renaming it into place.
std::string awaitFile(const std::string& path) {
    for (int i = 0; i < 2000; ++i) {
        WholeFile file = readBoundedFile(path, 1 << 20);
        if (file.fault == FileFault::kNone) return std::move(file.bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(not written)";
}

class ProcessStarterTest : public ::testing::Test {
  protected:
    // The child, copied under the edition's program name into a folder with a Chinese name
    // and a blank.
    void SetUp() override {
        const std::string built = runDirectory() + "/print_arguments" + kProgramSuffix;
        ASSERT_TRUE(pathExists(built)) << built;
        std::filesystem::create_directory(utf8Path(dir_.file("平刷 助手")));
        std::filesystem::copy_file(utf8Path(built), utf8Path(program_));
    }

    TempDir dir_;
    const std::string program_ = dir_.file("平刷 助手/Zindra平刷后二直选单式") + kProgramSuffix;
    const std::unique_ptr<ProcessStarter> starter_ = makeNativeProcessStarter();
};

TEST_F(ProcessStarterTest, EachArgumentReachesTheProgramExactly) {
    const Arguments cases[] = {
        {},
        {"a b", "$HOME", "%PATH%", "x;y", "a|b", "<in>", "^&"},
        {""},
        {"", "", "x", ""},
        {"say \"hi\"", "\"", "\"\"", "a\"b\"c"},
        {"a\\b", "a\\\\b", "\\\\server\\share"},
        {"a\\\"b", "a\\\\\"b", "\\\""},
        {"trailing\\", "trailing two\\\\", "blank \\", "\\"},
        {"C:\\程序 文件\\", "中文", "平刷 后二", "“引号”", "\t tab"},
    };
    int round = 0;
    for (const Arguments& arguments : cases) {
        const std::string out = dir_.file("输出 " + std::to_string(round++));
        Arguments all{out};
        all.insert(all.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(starter_->startDetached(program_, all));
        EXPECT_EQ(awaitFile(out), printed(arguments)) << out;
    }
}

TEST_F(ProcessStarterTest, AProgramThatCannotRunIsReported) {
    EXPECT_FALSE(starter_->startDetached(dir_.file("missing") + kProgramSuffix, {}));
    const std::string notAProgram = dir_.file("not a program") + kProgramSuffix;
    // Text without run bits on POSIX; on Windows, text under a program's name.
    testing::writeTestFile(notAProgram, "not a program\n");
#ifndef _WIN32
    std::filesystem::permissions(utf8Path(notAProgram), std::filesystem::perms{0644});
#endif
    EXPECT_FALSE(starter_->startDetached(notAProgram, {}));
#ifdef _WIN32
    // The shell would open a document with its program; the starter starts programs only.
    const std::string document = dir_.file("说明.txt");
    testing::writeTestFile(document, "not a program\n");
    EXPECT_FALSE(starter_->startDetached(document, {}));
#endif
}

}  // namespace
}  // namespace sscplan
