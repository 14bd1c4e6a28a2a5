// The plan box of the shared desktop program on a fixed clock, byte for byte against what
// this build's `sscplan board` prints for the same draws and settings. The plans are
// seeded with the uptime, so only a clock that stands still makes the two comparable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/random.h"
#include "common/text.h"
#include "platform/clock.h"
#include "tests/desktop/desktop_program.h"
#include "tests/support/child_process.h"

namespace sscplan {
namespace {

using testing::DesktopRun;

// The fake server's draws as `sscplan board --draws` reads them, newest first.
std::string drawsFile(const std::vector<std::string>& rows) {
    std::string text = "# date,periodNo,drawTime,numbers,seedValue\n";
    for (const std::string& row : rows) {
        const std::vector<std::string> cells = splitText(row, "|+|");
        for (std::size_t i = 0; i < cells.size(); ++i) text += (i ? "," : "") + cells[i];
        text += "\n";
    }
    return text;
}

struct Case {
    std::uint32_t uptimeMs;
    const char* savedPeriods;  // nullptr: no settings file, the first run
    const char* savedBets;
    const char* periods;  // what sscplan is told
    const char* bets;
};

TEST(BoardComparison, TheDesktopPlanBoxEqualsSscplanBoard) {
    testing::FakeAppServer server;
    const testing::TempDir dir;
    const std::string draws = dir.file("draws.txt");
    testing::writeTestFile(draws, drawsFile(server.drawRows()));

    const Case cases[] = {
        {123456, nullptr, nullptr, "3", "47"},
        {424242, "1", "25", "1", "25"},
        {7, "2", "70", "2", "70"},
        {4000000000u, "3", "33", "3", "33"},
        {99, "9", "90", "3", "70"},  // saved counts outside their ranges are held in them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uptimeMs) + " " + c.periods + " " + c.bets);
        FixedClock clock(c.uptimeMs, 1'797'000'000);
        DesktopRun run({server.initUrl(), testing::deadEndpoint()}, std::nullopt, &clock);
        if (c.savedPeriods) {
            run.writeSettings("[" + run.parts().edition.title + "]\r\n公式期数=" + c.savedPeriods +
                              "\r\n选择注数=" + c.savedBets + "\r\n");
        }
        // The generator as in a new process, which is what sscplan starts from.
        seedRandom(1);
        ASSERT_TRUE(run.program->start()) << ::testing::PrintToString(run.messages());
        const std::string desktop = run.planText();

        const testing::ChildResult board = testing::runChild(
            SSCPLAN_PROGRAM,
            {"board", "--draws", draws, "--spec", run.parts().edition.planSpec, "--periods",
             c.periods, "--bets", c.bets, "--uptime-ms", std::to_string(c.uptimeMs)});
        ASSERT_EQ(board.exitCode, 0) << board.err;
        EXPECT_EQ(board.err, "");
        EXPECT_TRUE(desktop.ends_with(testing::kRiskWarning)) << desktop;
        EXPECT_NE(desktop.find("\r\n"), std::string::npos);
        EXPECT_EQ(desktop, board.out);
    }
}

}  // namespace
}  // namespace sscplan
