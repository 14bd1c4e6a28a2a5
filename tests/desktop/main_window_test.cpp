// The main window's decisions without a toolkit: the shared program over a fake front end
// and window, against a fake application server on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "desktop/main_view.h"
#include "desktop/main_window_logic.h"
#include "desktop/navigation_rule.h"
#include "tests/desktop/desktop_program.h"

namespace sscplan {
namespace {

using testing::DesktopRun;
using testing::FakeAppServer;
using testing::FakeSurface;
using testing::kRiskWarning;

// A fake server row splits on "|+|" into date, period number, draw time, numbers and seed value;
// these tests use cells 0, 1 and 3.
std::vector<std::string> cellsOf(const std::string& row) { return splitText(row, "|+|"); }

class MainWindowTest : public ::testing::Test {
  protected:
    // The fallback endpoint has no listener, so start-up can only succeed through the fake server
    // as the primary endpoint.
    Endpoints serverOnly() const { return {server.initUrl(), testing::deadEndpoint()}; }

    // One server per test, shared by every DesktopRun the test builds.
    FakeAppServer server;
};

TEST_F(MainWindowTest, FirstRunShowsTheDrawsThePlanAndTheBetPanel) {
    DesktopRun run(serverOnly());
    ASSERT_TRUE(run.program->start()) << ::testing::PrintToString(run.messages());
    FakeSurface& window = run.window();
    ProgramParts& parts = run.parts();

    // An empty list means start-up raised no message box at all.
    EXPECT_EQ(run.messages(), std::vector<std::string>{});
    EXPECT_EQ(run.frontEnd.loading.shownTexts, std::vector<std::string>{"正在连接服务器……"});
    EXPECT_FALSE(run.frontEnd.loading.open);
    EXPECT_EQ(window.activations, 1);
    // The loading window must already be closed when the main window is shown, not merely closed
    // by the end of start-up.
    EXPECT_FALSE(run.frontEnd.loadingOpenWhenShown) << "the loading window closes first";
    EXPECT_EQ(window.caption, parts.edition.title);
    EXPECT_EQ(window.text(ControlId::kTitle), parts.edition.title);
    EXPECT_TRUE(window.control(ControlId::kPeriodPanel).white);
    EXPECT_TRUE(parts.state.startupDone);
    // A 100 ms timer; the draw timer's body does its work on every third tick.
    EXPECT_EQ(window.timerPeriod(), 100);
    EXPECT_EQ(window.webAddresses, std::vector<std::string>{server.url("/advert.html")});

    // The history: the 50 newest draws, newest on top; the latest in the digit labels.
    const std::vector<std::string> rows = server.drawRows();
    const auto& history = window.control(ControlId::kHistory).rows;
    // Exactly the 50 newest rows are listed. Only the first, second and last are compared, each
    // labelled date-period with the numbers beside it.
    ASSERT_EQ(history.size(), 50u);
    for (std::size_t i : {0u, 1u, 49u}) {
        const std::vector<std::string> cells = cellsOf(rows[i]);
        EXPECT_EQ(history[i].first, cells[0] + "-" + cells[1]) << i;
        EXPECT_EQ(history[i].second, cells[3]) << i;
    }
    const std::vector<std::string> newest = cellsOf(rows[0]);
    EXPECT_EQ(window.text(ControlId::kPeriod), newest[0] + "-" + newest[1]);
    // The five digit labels, joined, equal the newest draw's numbers cell.
    EXPECT_EQ(window.digits(), newest[3]);

    // First run: three formula periods, the bar in the middle of 25 to 70.
    EXPECT_EQ(window.selectedItemText(ControlId::kFormulaCombo), "3");
    EXPECT_EQ(parts.state.formulaPeriods, 3);
    const FakeSurface::Control& bar = window.control(ControlId::kBetBar);
    EXPECT_EQ(bar.minimum, 25);
    EXPECT_EQ(bar.maximum, 70);
    // 47 is the middle of 25 to 70 in integer arithmetic: (25 + 70) / 2 = 47.
    EXPECT_EQ(bar.position, 47);
    EXPECT_EQ(window.text(ControlId::kBetEdit), "47");
    EXPECT_EQ(window.control(ControlId::kBetEdit).spinLower, 25);
    EXPECT_EQ(window.control(ControlId::kBetEdit).spinUpper, 70);
    EXPECT_EQ(parts.board.planSpecText(), "后二单式47注");
    EXPECT_EQ(run.stored("公式期数"), "3");
    // A first run stores the formula periods but not the bet count.
    EXPECT_EQ(run.stored("选择注数"), "<none>");

    // The bet panel took the plan box's top.
    EXPECT_TRUE(window.control(ControlId::kBetPanel).shown);
    EXPECT_TRUE(window.control(ControlId::kBetPanel).white);
    // With the bet panel shown, the plan box and the period panel move from y 222 down to 293, 71
    // pixels lower. The plan box also loses 71 pixels of height (396 − 71 = 325), compared with
    // the layout without the panel.
    EXPECT_EQ(window.rect(ControlId::kBetPanel), (Rect{5, 222, 531, 60}));
    EXPECT_EQ(window.rect(ControlId::kPlanBox), (Rect{5, 293, 530, 325}));
    EXPECT_EQ(window.rect(ControlId::kPeriodPanel), (Rect{332, 293, 186, 32}));

    const std::string plan = run.planText();
    EXPECT_TRUE(plan.ends_with(kRiskWarning)) << plan;
    EXPECT_NE(plan.find("后二单式47注"), std::string::npos) << plan;
    EXPECT_NE(plan.find("等开"), std::string::npos) << plan;
    EXPECT_NE(plan.find("\r\n"), std::string::npos) << "the box's lines end in CRLF";
    EXPECT_TRUE(window.control(ControlId::kPlanBox).caretAtEnd);
}

TEST_F(MainWindowTest, SavedCountsAreHeldToTheirRanges) {
    struct Case {
        const char* saved;  // the edition's section
        const char* combo;
        int bar;
        const char* storedPeriods;
    };
    const Case cases[] = {
        {"公式期数=7\r\n选择注数=９０\r\n", "3", 70, "3"},
        {"公式期数=0\r\n选择注数=10\r\n", "3", 25, "3"},
        {"公式期数=-2\r\n选择注数=无\r\n", "3", 25, "3"},
        {"公式期数=2\r\n选择注数=33\r\n", "2", 33, "2"},
        {"公式期数=1\r\n选择注数=70\r\n", "1", 70, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        DesktopRun run(serverOnly());
        const std::string title = run.parts().edition.title;
        // A section for another edition, with its own 公式期数=1, must come through the program's own
        // write untouched; the check at the end of the loop confirms it.
        run.writeSettings("; 其他版本的设置\r\n[其他版本]\r\n公式期数=1\r\n\r\n[" + title +
                          "]\r\n" + c.saved);
        ASSERT_TRUE(run.program->start());
        EXPECT_EQ(run.window().selectedItemText(ControlId::kFormulaCombo), c.combo);
        EXPECT_EQ(run.window().position(ControlId::kBetBar), c.bar);
        EXPECT_EQ(run.window().text(ControlId::kBetEdit), std::to_string(c.bar));
        EXPECT_EQ(run.parts().board.planSpecText(), "后二单式" + std::to_string(c.bar) + "注");
        EXPECT_EQ(run.stored("公式期数"), c.storedPeriods);
        EXPECT_EQ(SettingsFile(run.frontEnd.settingsPath()).read("其他版本", "公式期数", ""), "1");
        EXPECT_TRUE(run.planText().ends_with(kRiskWarning));
    }
}

class RunningWindowTest : public MainWindowTest {
  protected:
    // Every RunningWindowTest begins from a completed first-run start-up: 3 periods, bet count 47.
    void SetUp() override { ASSERT_TRUE(run.program->start()); }

    MainWindowLogic& logic() { return run.parts().logic; }

    // Built as a member before SetUp runs; serverOnly() needs the base class's server, which is
    // constructed first.
    DesktopRun run{serverOnly()};
};

TEST_F(RunningWindowTest, ConfirmingTheBetCountClampsStoresAndTells) {
    struct Case {
        const char* typed;
        const char* shown;  // the edit box afterwards: a count within the range stays as typed
        int count;          // the stored and planned count
    };
    const Case cases[] = {
        {"100", "70", 70}, {"70", "70", 70},     {"69", "69", 69}, {"33", "33", 33},
        {"25", "25", 25},  {"24", "25", 25},     {"0", "25", 25},  {"无", "25", 25},
        {"", "25", 25},    {"５０", "５０", 50},
    };
    // Carried across the cases, because every confirm, even one that repeats the same count, must
    // add exactly one message.
    std::size_t messages = run.messages().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        run.window().setText(ControlId::kBetEdit, c.typed);
        logic().onConfirmBetCount();
        EXPECT_EQ(run.window().text(ControlId::kBetEdit), c.shown);
        EXPECT_EQ(run.stored("选择注数"), std::to_string(c.count));
        const std::string spec = "后二单式" + std::to_string(c.count) + "注";
        EXPECT_EQ(run.parts().board.planSpecText(), spec);
        EXPECT_NE(run.planText().find(spec), std::string::npos);
        ASSERT_EQ(run.messages().size(), ++messages);
        EXPECT_EQ(run.messages().back(), "更改获取注数成功！");
    }
}

TEST_F(RunningWindowTest, TheBetBarAndTheEditBoxKeepInStep) {
    FakeSurface& window = run.window();
    // The bar is moved first, as a real slider would be before it reports the move.
    window.setPosition(ControlId::kBetBar, 60);
    logic().onBetBarMoved(60);
    EXPECT_EQ(window.text(ControlId::kBetEdit), "60");
    window.setText(ControlId::kBetEdit, "33");
    logic().onBetEditLostFocus();
    EXPECT_EQ(window.position(ControlId::kBetBar), 33);
    // Beyond the range the bar stops at its end; the text is free until confirmed.
    window.setText(ControlId::kBetEdit, "100");
    // A typed 100 moves the bar only as far as 70, but leaves the 100 in the box.
    logic().onBetEditLostFocus();
    EXPECT_EQ(window.position(ControlId::kBetBar), 70);
    window.setText(ControlId::kBetEdit, "100");
    logic().onBetEditLostFocus();
    EXPECT_EQ(window.text(ControlId::kBetEdit), "100");
    EXPECT_EQ(run.stored("选择注数"), "<none>") << "nothing is stored before confirming";
}

TEST_F(RunningWindowTest, TheFormulaSwitchStoresAChangeWithoutAMessage) {
    const std::size_t messages = run.messages().size();
    // Index 1 selects 2 formula periods, as the following check confirms.
    run.window().selectItem(ControlId::kFormulaCombo, 1);
    logic().applyFormulaPeriods();
    EXPECT_EQ(run.parts().state.formulaPeriods, 2);
    EXPECT_EQ(run.stored("公式期数"), "2");
    EXPECT_NE(run.planText().find("→"), std::string::npos);
    EXPECT_EQ(run.messages().size(), messages);

    // Unchanged: nothing is written, nothing rebuilt.
    std::filesystem::remove(testing::utf8Path(run.frontEnd.settingsPath()));
    const std::string plan = run.planText();
    logic().applyFormulaPeriods();
    EXPECT_FALSE(std::filesystem::exists(testing::utf8Path(run.frontEnd.settingsPath())));
    EXPECT_EQ(run.planText(), plan);
    EXPECT_EQ(run.messages().size(), messages);
}

TEST_F(RunningWindowTest, TheCleanUpRebuildsAndTells) {
    // The box is emptied first, so the risk warning can only come from the rebuilt plan.
    run.window().setText(ControlId::kPlanBox, "");
    logic().onCleanPlan();
    EXPECT_EQ(run.messages().back(), "清理成功！计划已经重新获取。");
    EXPECT_TRUE(run.planText().ends_with(kRiskWarning)) << run.planText();
    // The clean-up keeps the stored first-run period count of 3.
    EXPECT_EQ(run.stored("公式期数"), "3");
}

TEST_F(RunningWindowTest, CopyPutsThePlanOnTheClipboardUnderABalloon) {
    FakeSurface& window = run.window();
    // Three window positions, one of them off the left edge of the screen; the stem tip must
    // follow the window each time.
    for (const Point at : {Point{50, 50}, Point{120, 81}, Point{-300, 0}}) {
        window.moveWindow(at);
        window.clipboard.clear();
        logic().onCopyPlan();
        EXPECT_EQ(window.clipboard, run.planText());
        ASSERT_FALSE(window.balloons.empty());
        EXPECT_EQ(window.balloons.back().text, "已复制到剪辑版");
        // The stem on the middle of the copy button's top edge (457 + 57 / 2, 622).
        const Point expected{at.x + 457 + 28, at.y + 622};
        EXPECT_EQ(window.balloons.back().stemTip, expected);
        // balloonPoint() computes the same point that the balloon was given.
        EXPECT_EQ(logic().balloonPoint(), expected);
    }
    EXPECT_FALSE(run.planText().empty());
}

// The program's panel rule: the page's own load went during start-up without reaching the
// browser; afterwards what the user follows goes to the front end's browser, as given.
TEST_F(RunningWindowTest, ThePanelKeepsItsPageAndLinksLeaveForTheBrowser) {
    NavigationRule& rule = logic().navigation();
    const std::string link = server.url("/a%20b?q=%E4%B8%AD");
    // After start-up, a followed link is refused in the panel and handed to the URL opener.
    EXPECT_EQ(rule.decide(link, NavigationOrigin::kFollowed), NavigationDecision::kRefuse);
    EXPECT_EQ(rule.decide("http://127.0.0.1:9/new", NavigationOrigin::kNewWindow),
              NavigationDecision::kRefuse);
    // A file URL is refused as well, and the opened list below shows it was not handed on either.
    EXPECT_EQ(rule.decide("file:///etc/passwd", NavigationOrigin::kFollowed),
              NavigationDecision::kRefuse);
    // Loads of a frame within the page still go ahead.
    EXPECT_EQ(rule.decide(server.url("/frame"), NavigationOrigin::kPageFrame),
              NavigationDecision::kGo);
    EXPECT_EQ(run.frontEnd.urlOpener.opened,
              (std::vector<std::string>{link, "http://127.0.0.1:9/new"}));
}

TEST_F(MainWindowTest, ThePanelNavigatesFreelyDuringStartup) {
    DesktopRun run(serverOnly());
    // Only the window is loaded, without start(), so start-up is not done and the panel may
    // navigate anywhere.
    run.program->loadMainWindow();
    NavigationRule& rule = run.parts().logic.navigation();
    EXPECT_EQ(rule.decide(server.url("/moved"), NavigationOrigin::kFollowed),
              NavigationDecision::kGo);
    EXPECT_EQ(rule.decide(server.url("/popup"), NavigationOrigin::kNewWindow),
              NavigationDecision::kGo);
    // Nothing goes to the browser while start-up is under way.
    EXPECT_TRUE(run.frontEnd.urlOpener.opened.empty());
}

TEST_F(RunningWindowTest, MinimiseAndCloseGoToTheWindowAndTheFrontEnd) {
    logic().onMinimise();
    EXPECT_TRUE(run.window().minimised);
    // Minimising does not ask the front end to quit; only closing does.
    EXPECT_EQ(run.frontEnd.quits, 0);
    logic().onClosed();
    EXPECT_EQ(run.frontEnd.quits, 1);
}

TEST_F(RunningWindowTest, EveryThirdTimerTickShowsTheCountdown) {
    const std::string before = run.window().text(ControlId::kCountdown);
    // Three ticks, so the body runs exactly once, on the third.
    for (int tick = 0; tick < 3; ++tick) logic().onDrawTimer();
    const std::string after = run.window().text(ControlId::kCountdown);
    EXPECT_NE(after, before);
    // With no fixed clock given, either the draw is due and being announced, or a countdown with a
    // full-width colon is shown.
    EXPECT_TRUE(after == "正在开奖……" || after.find("：") != std::string::npos) << after;
}

TEST_F(MainWindowTest, AnEditionWithoutPlanNameKeepsTheLayout) {
    EditionInfo edition = thisEdition();
    edition.planSpec = "单式25-70注";  // fewer than four characters before the range
    DesktopRun run(serverOnly(), edition);
    ASSERT_TRUE(run.program->start());
    FakeSurface& window = run.window();
    // The plan spec yields no plan name, so the program reports the failed pattern search and
    // carries on.
    EXPECT_EQ(run.messages(), std::vector<std::string>{"正则搜索失败！"});
    EXPECT_TRUE(run.parts().edition.planName.empty());
    EXPECT_FALSE(window.control(ControlId::kBetPanel).shown);
    // Without a plan name the bet panel stays hidden, and the plan box keeps its full height of
    // 396 at y 222.
    EXPECT_EQ(window.rect(ControlId::kPlanBox), (Rect{5, 222, 530, 396}));
    EXPECT_EQ(window.rect(ControlId::kPeriodPanel), (Rect{332, 222, 186, 32}));
    // The hidden panel is left where the layout first placed it.
    EXPECT_EQ(window.rect(ControlId::kBetPanel), (Rect{5, 272, 531, 60}));
    EXPECT_TRUE(run.planText().ends_with(kRiskWarning));
    EXPECT_EQ(window.activations, 1);
}

TEST_F(MainWindowTest, PrimaryDownFallbackUpStartsWithoutMessage) {
    // The primary endpoint is dead and the fake server is the fallback; the switch raises no
    // message box.
    DesktopRun run({testing::deadEndpoint(), server.initUrl()});
    ASSERT_TRUE(run.program->start());
    EXPECT_EQ(run.messages(), std::vector<std::string>{});
    EXPECT_EQ(run.window().control(ControlId::kHistory).rows.size(), 50u);
}

TEST(MainWindowEndpoints, BothDownShowOneMessageNoWindowAndEndWithZero) {
    DesktopRun run({testing::deadEndpoint(), testing::deadEndpoint()});
    // With both endpoints dead, run() returns 0 itself, and programEnd records no code.
    EXPECT_EQ(run.program->run(), 0);
    EXPECT_EQ(run.messages(),
              std::vector<std::string>{"初始化连接服务器失败！：服务器访问失败! 错误代码：9999"});
    // The main window was created once and then destroyed again.
    EXPECT_EQ(run.frontEnd.mainWindows, 1);
    EXPECT_EQ(run.program->window(), nullptr) << "the window is destroyed";
    EXPECT_EQ(run.frontEnd.loops, 0) << "no message loop without a window";
    EXPECT_FALSE(run.frontEnd.loading.open);
    EXPECT_FALSE(run.parts().state.startupDone);
    EXPECT_EQ(run.programEnd.codes, std::vector<int>{});
}

TEST_F(MainWindowTest, TheUserClosingTheLoadingWindowEndsTheProgram) {
    DesktopRun run(serverOnly());
    EXPECT_EQ(run.frontEnd.loading.captions, std::vector<std::string>{run.parts().edition.title});
    ASSERT_TRUE(run.frontEnd.loading.userClose);
    // Calling the callback that the last loading window received ends the program with exit code 0
    // through ProgramEnd.
    run.frontEnd.loading.userClose();
    EXPECT_EQ(run.programEnd.codes, std::vector<int>{0});
}

TEST_F(MainWindowTest, TheMessageLoopRunsUntilTheWindowCloses) {
    DesktopRun run(serverOnly());
    // The loop body sees the window shown and closes it, so run() returns after one loop and one
    // quit.
    run.frontEnd.whileRunning = [&] {
        EXPECT_TRUE(run.window().shown);
        run.frontEnd.logic->onClosed();
    };
    EXPECT_EQ(run.program->run(), 0);
    EXPECT_EQ(run.frontEnd.loops, 1);
    EXPECT_EQ(run.frontEnd.quits, 1);
    EXPECT_EQ(run.messages(), std::vector<std::string>{});
    EXPECT_EQ(run.programEnd.codes, std::vector<int>{}) << "the caller ends with run()'s 0";
}

TEST(MainViewTest, ShowsEachDigitAsANumber) {
    MainView view;
    // Before bind, showCurrentDraw has no effect and both getters return 0.
    view.showCurrentDraw("20261211-001", "12345");  // not bound yet: nothing happens
    EXPECT_EQ(view.betCount(), 0);
    EXPECT_EQ(view.formulaPeriodChoice(), 0);
    FakeSurface window;
    view.bind(&window);
    struct Case {
        const char* digits;
        const char* shown;  // the five labels, one character each
    };
    const Case cases[] = {
        {"12345", "12345"}, {"123", "12300"}, {"1a345", "10345"},   {"", "00000"},
        {"中1", "01000"},   {"９8", "98000"}, {"1234567", "12345"}, {"90817", "90817"},
    };
    for (const Case& c : cases) {
        view.showCurrentDraw("20261211-042", c.digits);
        EXPECT_EQ(window.digits(), c.shown) << c.digits;
        EXPECT_EQ(window.text(ControlId::kPeriod), "20261211-042");
    }
}

TEST(MainViewTest, WritesTheHistoryCountdownAndSettingsControls) {
    MainView view;
    FakeSurface window;
    view.bind(&window);
    view.addHistoryRow("20261211-001", "11111");
    view.addHistoryRow("20261211-002", "22222");
    const auto& rows = window.control(ControlId::kHistory).rows;
    ASSERT_EQ(rows.size(), 2u);
    // The later row, 002, was inserted above the earlier one.
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"20261211-002", "22222"}));
    view.showDrawTime("01：05");
    EXPECT_EQ(window.text(ControlId::kCountdown), "01：05");

    // The view turns a running countdown into a 100 ms timer and a stopped one into 0.
    view.setCountdownStopped(false);
    EXPECT_EQ(window.timerPeriod(), 100);
    view.setCountdownStopped(true);
    EXPECT_EQ(window.timerPeriod(), 0);

    // No selection gives 0; index 1 gives 2 periods.
    EXPECT_EQ(view.formulaPeriodChoice(), 0) << "nothing selected";
    window.selectItem(ControlId::kFormulaCombo, 1);
    EXPECT_EQ(view.formulaPeriodChoice(), 2);
    view.setBetCount(123);
    EXPECT_EQ(window.text(ControlId::kBetEdit), "123");
    EXPECT_EQ(view.betCount(), 123);
    // bind(nullptr) unbinds the view, so the later setBetCount leaves the window's 123 in place.
    view.bind(nullptr);
    view.setBetCount(5);
    EXPECT_EQ(window.text(ControlId::kBetEdit), "123");
}

}  // namespace
}  // namespace sscplan
