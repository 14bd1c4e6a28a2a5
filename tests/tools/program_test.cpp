#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cli_run.h"

namespace sscplan::cli {
namespace {

namespace fs = std::filesystem;

CliRun runProgram(const std::vector<std::string>& args) {
    const testing::ChildResult child = testing::runChild(SSCPLAN_PROGRAM, args);
    return {child.exitCode, child.out, child.err};
}

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The built program prints the bytes the commands write, on stdout and on stderr alike
// ("\n" stays "\n", the plan box's CRLF stays CRLF, UTF-8 stays UTF-8), and ends with the
// command's status.
TEST(SscplanProgram, PrintsTheSameBytesAsTheInProcessRun) {
    // A draws file below a folder with a Chinese name and a space in it.
    const testing::TempDir dir;
    const fs::path folder = dir.path() / fs::u8path("开奖 记录");
    fs::create_directories(folder);
    fs::copy_file(fs::u8path(testData("draws50.txt")), folder / "draws.txt");
    const std::string draws = utf8Of(folder / "draws.txt");

    const std::vector<std::vector<std::string>> cases = {
        {"board", "--draws", testData("draws50.txt"), "--uptime-ms", "424242", "--bets", "33"},
        {"board", "--draws", draws, "--uptime-ms", "424242"},
        {"audit", "--draws", draws, "--uptime-ms", "7"},
        {"predict", "五星独胆", "1"},
        {"verify", "五星独胆", "7", "1234"},
        {"board", "--draws", utf8Of(folder / "无此文件.txt")},
        {"predict", "--help"},
        {},
        {"无此命令"},
    };
    for (const auto& args : cases) {
        const CliRun inProcess = runSscplan(args);
        const CliRun program = runProgram(args);
        const std::string shown = args.empty() ? "(none)" : args[0] + " " + args.back();
        EXPECT_EQ(program.status, inProcess.status) << shown;
        EXPECT_EQ(program.out, inProcess.out) << shown;
        EXPECT_EQ(program.err, inProcess.err) << shown;
    }
}

TEST(SscplanProgram, EndsWithTheCommandsExitStatus) {
    EXPECT_EQ(runProgram({"predict", "五星独胆", "1"}).status, kOk);
    EXPECT_EQ(runProgram({"verify", "五星独胆", "7", "1234"}).status, kBadUsage);
}

}  // namespace
}  // namespace sscplan::cli
