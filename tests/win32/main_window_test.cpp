/*
 * Tests Win32MainWindow on a real top-level window built in the fixture. Its Win32WindowEvents
 * callbacks write what the window reports into a Recorded, in order. The tests check the controls
 * against the mainWindowControls table, DPI scaling included, and drive the window with
 * synchronous SendMessageW calls. pump() dispatches queued messages wherever a test needs timer or
 * balloon messages to arrive. Further tests cover the read-only plan box, bet bar clamping, the
 * history list, the combo box, buttons and every way to close, the timer, the bet panel and the
 * balloon.
 */
#include "app/win32/main_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <vector>

#include "app/win32/dpi.h"
#include "app/win32/window_support.h"
#include "desktop/balloon_shape.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

// What the window reported, in order.
struct Recorded {
    // One entry for each position the bet bar reports, in the order reported.
    std::vector<int> barPositions;
    int lostFocus = 0;
    int closed = 0;
    int timerTicks = 0;
    // One name for each button click, in the order the clicks arrive.
    std::vector<std::string> clicks;
};

class Win32MainWindowTest : public ::testing::Test {
  protected:
    // Runs once before any fixture is built. The constructor creates the main window, so COM and
    // the common control classes (trackbar, list view) must be ready first.
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
    }

    // The callbacks must follow the order of the members of Win32WindowEvents: bar position, lost
    // focus, confirm, switch, clean, copy, minimise, timer tick, closed.
    Win32MainWindowTest()
        : window_(Win32WindowEvents{
                      [this](int p) { seen_.barPositions.push_back(p); },
                      [this] { ++seen_.lostFocus; },
                      [this] { seen_.clicks.push_back("confirm"); },
                      [this] { seen_.clicks.push_back("switch"); },
                      [this] { seen_.clicks.push_back("clean"); },
                      [this] { seen_.clicks.push_back("copy"); },
                      [this] { seen_.clicks.push_back("minimise"); },
                      [this] { ++seen_.timerTicks; },
                      [this] { ++seen_.closed; },
                  },
                  {}) {}

    // Class names longer than 63 characters would be cut; every name compared here is shorter.
    static std::wstring className(HWND window) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        return name;
    }

    // Returns the marker string when another process holds the clipboard, so the comparison fails
    // instead of reading nothing. Returns empty text when the clipboard holds no Unicode text.
    static std::string clipboardText() {
        std::string text;
        if (!OpenClipboard(nullptr)) return "<clipboard busy>";
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = narrow(static_cast<const wchar_t*>(GlobalLock(data)));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }

    // Drains every message already queued for this thread without waiting, so posted WM_TIMER and
    // balloon messages reach their window procedures.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

    // Members are built in declaration order, so seen_ exists before window_ can call a callback.
    // It is also destroyed after window_.
    Recorded seen_;
    Win32MainWindow window_;
};

// The window class each kind of control is made of.
const wchar_t* classOf(ControlKind kind) {
    // Kinds without a case give nullptr, and the table test skips specs of those kinds.
    switch (kind) {
        case ControlKind::kTransparentLabel:
        case ControlKind::kLabel:
            return L"Static";
        case ControlKind::kPictureButton:
        case ControlKind::kButton:
            return L"Button";
        case ControlKind::kCanvas:
            return L"SscplanCanvas";
        case ControlKind::kPlanEdit:
        case ControlKind::kSpinEdit:
            return L"Edit";
        case ControlKind::kComboBox:
            return L"ComboBox";
        case ControlKind::kSlider:
            return TRACKBAR_CLASSW;
        case ControlKind::kReportList:
            return WC_LISTVIEWW;
        default:
            return nullptr;
    }
}

// Each spec with a known class is found with GetDlgItem in its parent, which is either the main
// window or another control from the table.
TEST_F(Win32MainWindowTest, EveryControlOfTheTableIsAChildWithItsIdKindPlaceAndText) {
    ASSERT_NE(window_.window(), nullptr);
    const int dpi = windowDpi(window_.window());
    int checked = 0;
    for (const ControlSpec& spec : mainWindowControls()) {
        const wchar_t* expectedClass = classOf(spec.kind);
        if (!expectedClass) continue;
        SCOPED_TRACE(std::string(spec.name));
        const HWND parent =
            spec.parent == ControlId::kMainWindow ? window_.window() : window_.control(spec.parent);
        const HWND control = GetDlgItem(parent, static_cast<int>(spec.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control, window_.control(spec.id));
        // Window class names are case-insensitive, so GetClassNameW may return a different case
        // than the constant.
        EXPECT_EQ(_wcsicmp(className(control).c_str(), expectedClass), 0);

        RECT place;
        GetWindowRect(control, &place);
        // Converts both corners of the RECT from screen coordinates to the parent's client
        // coordinates.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
        // The table's rects are in layout units, so the pixel place is compared after scaling to
        // the window's DPI.
        const RECT expected = scaledRect(spec.rect, dpi);
        EXPECT_EQ(place.left, expected.left);
        EXPECT_EQ(place.top, expected.top);
        // A spin edit's buttons and a combo box's drop-down take part of their rect.
        if (spec.kind != ControlKind::kSpinEdit) {
            EXPECT_EQ(place.right, expected.right);
        }
        if (spec.kind != ControlKind::kComboBox) {
            EXPECT_EQ(place.bottom, expected.bottom);
        }
        // rect() returns the layout-unit rect, not pixels, so it equals the table entry exactly.
        EXPECT_EQ(window_.rect(spec.id), spec.rect);
        if (spec.kind != ControlKind::kComboBox) {
            EXPECT_EQ(window_.text(spec.id), std::string(spec.text));
        }
        ++checked;
    }
    // The number of table controls whose kind has a class above; adding or removing such a control
    // changes it.
    EXPECT_EQ(checked, 27);
    // Hidden until start-up has succeeded.
    EXPECT_FALSE(IsWindowVisible(window_.control(ControlId::kBetPanel)));
    // The draw timer has a table entry but no window of its own.
    EXPECT_EQ(window_.control(ControlId::kDrawTimer), nullptr);
}

TEST_F(Win32MainWindowTest, ThePlanBoxRefusesTypingPastingAndDeletingAndCutOnlyCopies) {
    const HWND box = window_.control(ControlId::kPlanBox);
    const std::string plan = "001期 12345 中\r\n002期 67890 挂\r\n";
    window_.copyToClipboard("pasted");
    window_.setText(ControlId::kPlanBox, plan);
    // With everything selected, any edit the box accepted would replace the whole text and the
    // comparison below would catch it.
    SendMessageW(box, EM_SETSEL, 0, -1);
    // These are 'a', backspace, enter, Ctrl+V and Ctrl+Z as WM_CHAR codes; none may change the
    // text.
    for (const WPARAM character : {WPARAM{'a'}, WPARAM{8}, WPARAM{13}, WPARAM{22}, WPARAM{26}}) {
        SendMessageW(box, WM_CHAR, character, 0);
    }
    for (const UINT message : {UINT{WM_PASTE}, UINT{WM_CLEAR}, UINT{WM_UNDO}, UINT{EM_UNDO}}) {
        SendMessageW(box, message, 0, 0);
    }
    SendMessageW(box, WM_KEYDOWN, VK_DELETE, 0);
    SendMessageW(box, WM_IME_CHAR, L'中', 0);
    EXPECT_EQ(window_.text(ControlId::kPlanBox), plan);
    // None of the refused messages wrote to the clipboard.
    EXPECT_EQ(clipboardText(), "pasted");

    // A cut copies the selection but leaves the text in place.
    SendMessageW(box, WM_CUT, 0, 0);
    EXPECT_EQ(window_.text(ControlId::kPlanBox), plan);
    EXPECT_EQ(clipboardText(), plan);

    // New clipboard content, so a second copy of the plan can be told apart from the first.
    window_.copyToClipboard("other");
    SendMessageW(box, WM_CHAR, 24, 0);  // Ctrl+X
    EXPECT_EQ(window_.text(ControlId::kPlanBox), plan);
    EXPECT_EQ(clipboardText(), plan);

    window_.placeCaretAtEnd(ControlId::kPlanBox);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // EM_GETSEL counts UTF-16 units, so the end is the length of the widened text; each Chinese
    // character counts as one.
    EXPECT_EQ(start, widen(plan).size());
    EXPECT_EQ(end, start);
}

TEST_F(Win32MainWindowTest, TheBetBarClampsToItsRangeAndReportsEachNewPosition) {
    window_.setRange(ControlId::kBetBar, 5, 50);
    window_.setPosition(ControlId::kBetBar, 100);
    EXPECT_EQ(window_.position(ControlId::kBetBar), 50);
    window_.setPosition(ControlId::kBetBar, 50);
    window_.setPosition(ControlId::kBetBar, -3);
    EXPECT_EQ(window_.position(ControlId::kBetBar), 5);
    window_.setPosition(ControlId::kBetBar, 20);
    window_.setRange(ControlId::kBetBar, 30, 40);
    EXPECT_EQ(window_.position(ControlId::kBetBar), 30);
    EXPECT_EQ(seen_.barPositions, (std::vector<int>{5, 50, 5, 20, 30}));
    // The spin edit's text is the program's; its limits do not bind it.
    window_.setSpinLimits(ControlId::kBetEdit, 30, 40);
    window_.setText(ControlId::kBetEdit, "99");
    EXPECT_EQ(window_.text(ControlId::kBetEdit), "99");
}

TEST_F(Win32MainWindowTest, TheHistoryListInsertsAtTheTop) {
    const HWND list = window_.control(ControlId::kHistory);
    // Each insert goes to row 0 with two columns, so the later row ends up first.
    window_.insertTopRow(ControlId::kHistory, "20260101-001", "1 2 3 4 5");
    window_.insertTopRow(ControlId::kHistory, "20260101-002", "6 7 8 9 0");
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    const auto cell = [list](int row, int column) {
        wchar_t text[64] = {};
        ListView_GetItemText(list, row, column, text, 64);
        return narrow(text);
    };
    EXPECT_EQ(cell(0, 0), "20260101-002");
    EXPECT_EQ(cell(0, 1), "6 7 8 9 0");
    EXPECT_EQ(cell(1, 0), "20260101-001");
    EXPECT_EQ(cell(1, 1), "1 2 3 4 5");
    window_.clearRows(ControlId::kHistory);
    EXPECT_EQ(ListView_GetItemCount(list), 0);
}

TEST_F(Win32MainWindowTest, ThePeriodChoiceOffersTheTableItems) {
    // Index 1 selects the item whose text is "2"; index -1 clears the selection and gives empty
    // text.
    window_.selectItem(ControlId::kFormulaCombo, 1);
    EXPECT_EQ(window_.selectedItemText(ControlId::kFormulaCombo), "2");
    window_.selectItem(ControlId::kFormulaCombo, 2);
    EXPECT_EQ(window_.selectedItemText(ControlId::kFormulaCombo), "3");
    window_.selectItem(ControlId::kFormulaCombo, -1);
    EXPECT_EQ(window_.selectedItemText(ControlId::kFormulaCombo), "");
}

TEST_F(Win32MainWindowTest, ButtonsReportTheirClicksAndEveryWayOutClosesOnce) {
    // The clicks are recorded in the order they are sent, not in the order of the callbacks in the
    // constructor.
    for (const ControlId id : {ControlId::kSwitch, ControlId::kConfirmBet, ControlId::kCleanPlan,
                               ControlId::kCopy, ControlId::kMinimise}) {
        SendMessageW(window_.control(id), BM_CLICK, 0, 0);
    }
    EXPECT_EQ(seen_.clicks,
              (std::vector<std::string>{"switch", "confirm", "clean", "copy", "minimise"}));
    EXPECT_EQ(seen_.closed, 0);
    // The close button runs the exit routine once. WM_CLOSE and a real session end afterwards must
    // not run it again.
    SendMessageW(window_.control(ControlId::kClose), BM_CLICK, 0, 0);
    EXPECT_EQ(seen_.closed, 1);
    SendMessageW(window_.window(), WM_CLOSE, 0, 0);
    SendMessageW(window_.window(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(seen_.closed, 1);
}

TEST_F(Win32MainWindowTest, TheSessionsEndRunsTheExitRoutine) {
    // wParam FALSE means the session is not ending, so nothing closes.
    SendMessageW(window_.window(), WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(seen_.closed, 0);  // the log-off was cancelled
    SendMessageW(window_.window(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(seen_.closed, 1);
}

TEST_F(Win32MainWindowTest, TheTimerTicksUntilItsPeriodIsZero) {
    window_.setTimerPeriod(10);
    EXPECT_EQ(window_.timerPeriod(), 10);
    // A generous hang guard only: ticks are awaited, not timed.
    for (int round = 0; round < 3000 && seen_.timerTicks < 3; ++round) {
        pump();
        Sleep(1);
    }
    EXPECT_GE(seen_.timerTicks, 3);
    window_.setTimerPeriod(0);
    EXPECT_EQ(window_.timerPeriod(), 0);
    // Dispatches any WM_TIMER queued before the stop, so the count taken next cannot rise from
    // ticks posted earlier.
    pump();
    const int stopped = seen_.timerTicks;
    Sleep(50);
    pump();
    EXPECT_EQ(seen_.timerTicks, stopped);
}

TEST_F(Win32MainWindowTest, TheBetPanelMovesAndShowsAsTheSharedCodeAsks) {
    window_.setRect(ControlId::kBetPanel, Rect{5, 222, 531, 60});
    window_.showControl(ControlId::kBetPanel);
    window_.paintWhite(ControlId::kBetPanel);
    EXPECT_TRUE(GetWindowLongW(window_.control(ControlId::kBetPanel), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(window_.rect(ControlId::kBetPanel), (Rect{5, 222, 531, 60}));
    RECT place;
    GetWindowRect(window_.control(ControlId::kBetPanel), &place);
    MapWindowPoints(nullptr, window_.window(), reinterpret_cast<POINT*>(&place), 2);
    const int dpi = windowDpi(window_.window());
    // The top is compared in pixels, 222 scaled to the window's DPI, while rect() above gave
    // layout units.
    EXPECT_EQ(place.top, scaled(222, dpi));
}

TEST_F(Win32MainWindowTest, TheBalloonStandsAboveTheCopyButtonWithoutTakingTheFocus) {
    ASSERT_NE(window_.balloon(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window_.balloon()));
    // The main window takes the foreground first, so the checks below can show that the balloon
    // did not take it.
    SetForegroundWindow(window_.window());
    pump();
    // The middle of the copy button's top edge, where the shared code puts the stem's tip:
    // the window's corner plus a place in the layout.
    const Point corner = window_.windowPosition();
    const Rect copy = window_.rect(ControlId::kCopy);
    window_.popBalloon("已复制到剪辑版",
                       Point{corner.x + copy.left + copy.width / 2, corner.y + copy.top});
    pump();

    const HWND balloon = window_.balloon();
    EXPECT_TRUE(IsWindowVisible(balloon));
    EXPECT_EQ(windowText(balloon), L"已复制到剪辑版");
    // The balloon is owned by the main window, not a child of it.
    EXPECT_EQ(GetWindow(balloon, GW_OWNER), window_.window());
    EXPECT_NE(GetForegroundWindow(), balloon);
    EXPECT_NE(GetActiveWindow(), balloon);
    // Its bottom-middle on the point at the window's DPI: the body above the button.
    const int dpi = windowDpi(window_.window());
    RECT shown;
    GetWindowRect(balloon, &shown);
    const int width = shown.right - shown.left;
    const int height = shown.bottom - shown.top;
    EXPECT_EQ(shown.left + width / 2, corner.x + scaled(copy.left + copy.width / 2, dpi));
    EXPECT_EQ(shown.bottom, corner.y + scaled(copy.top, dpi));
    RECT button;
    GetWindowRect(window_.control(ControlId::kCopy), &button);
    // The balloon's bottom touches the top of the copy button's real screen rect.
    EXPECT_EQ(shown.bottom, button.top);
    // Taller than the stem alone, so a body stands above the stem.
    EXPECT_GT(height, scaled(BalloonMeasures{}.stemHeight, dpi));
    // Its shape: the stem reaches the bottom edge in the middle only.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(balloon, shape), ERROR);
    EXPECT_TRUE(PtInRegion(shape, width / 2, height - 1));
    EXPECT_TRUE(PtInRegion(shape, 1, 1));
    EXPECT_FALSE(PtInRegion(shape, 1, height - 1));
    EXPECT_FALSE(PtInRegion(shape, width - 2, height - 1));
    DeleteObject(shape);

    // A click on it hides it; the next copy shows it again.
    SendMessageW(balloon, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(width / 2, 2));
    EXPECT_FALSE(IsWindowVisible(balloon));
    window_.popBalloon("已复制到剪辑版", Point{corner.x, corner.y});
    EXPECT_TRUE(IsWindowVisible(balloon));
}

}  // namespace
}  // namespace sscplan
