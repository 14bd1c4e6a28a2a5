#pragma once

#include <span>
#include <string_view>

namespace sscplan {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A control's place relative to its parent, in pixels at 96 DPI.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class ControlKind {
    kWindow,            // a top-level window; its rect is on the screen
    kTransparentLabel,  // text drawn over the window's background picture
    kLabel,             // text on a plain background
    kPictureButton,
    kButton,
    kTimer,     // not shown; its rect is empty
    kCanvas,    // a container with a background colour
    kPlanEdit,  // the multi-line plan text box
    kComboBox,
    kSlider,
    kSpinEdit,    // an edit box with spin buttons
    kBalloon,     // not shown; popped up at a screen point
    kReportList,  // a list of rows with per-column texts
    kWebBrowser,
    kPicture,
};

// The fixed identity of each control: the toolkits' object names are their `name`s, the
// Windows front end's control IDs are these numbers, and the tests address controls by
// either. Numbers never change meaning once given.
enum class ControlId : int {
    kNone = 0,
    kMainWindow = 1000,
    kTitle = 1001,        // 透明标签_窗口标题
    kMinimise = 1002,     // 图形按钮2
    kClose = 1003,        // 图形按钮1
    kLiveCaption = 1004,  // 透明标签1
    kPeriod = 1005,       // 透明标签_当前期号
    kDigit1 = 1006,       // 透明标签_开奖1 .. 5 are 1006 .. 1010
    kDigit5 = 1010,
    kCountdownCaption = 1011,  // 透明标签17
    kCountdown = 1012,         // 透明标签_开奖时间
    kDrawTimer = 1013,         // 时钟_剩余开奖时间
    kPlanBox = 1014,           // 编辑框_计划
    kPeriodPanel = 1015,       // 画板_期数设置
    kPeriodCaption = 1016,     // 透明标签7
    kFormulaCombo = 1017,      // 组合框_公式期数
    kSwitch = 1018,            // 超级按钮_期数切换
    kBetPanel = 1019,          // 画板1
    kBetBar = 1020,            // 多功能条1
    kBetEdit = 1021,           // 编辑框_注数
    kBetUnit = 1022,           // 透明标签5
    kConfirmBet = 1023,        // 按钮_修改注数
    kCleanPlan = 1024,         // 超级按钮_清理计划
    kCopy = 1025,              // 超级按钮_复制
    kBalloon = 1026,           // 气球提示框1
    kHistoryCaption = 1027,    // 透明标签2
    kHistoryHeader = 1028,     // 标签1
    kHistory = 1029,           // 超级列表框_历史开奖
    kWebPanel = 1030,          // 超文本浏览框1
    kLoadingWindow = 1100,
    kLoadingPicture = 1101,  // 图片框1
    kLoadingText = 1102,     // 标签1 of the loading window
};

struct ControlSpec {
    ControlId id;
    std::string_view name;
    ControlKind kind;
    ControlId parent;  // kMainWindow, kLoadingWindow or a canvas
    Rect rect;
    std::string_view text;  // the initial text; empty for none
};

struct ListColumn {
    std::string_view title;
    int width;
};

inline constexpr Rect kMainWindowRect{50, 50, 1000, 667};
inline constexpr Rect kLoadingWindowRect{50, 50, 300, 184};
// The strip at the top of the frameless main window that drags it.
inline constexpr int kTopLineHeight = 33;
inline constexpr int kCountdownPeriodMs = 100;
// The gap between the bet-count panel and the plan box once the panel is shown.
inline constexpr int kBetPanelGap = 11;

// The main window's controls in their order of creation (a later control stands on top of
// an earlier one where they overlap); children follow their canvas.
std::span<const ControlSpec> mainWindowControls();
// The loading window's controls.
std::span<const ControlSpec> loadingWindowControls();
// The history list's columns, left to right.
std::span<const ListColumn> historyColumns();
// The items of the formula period choice, in order.
std::span<const std::string_view> formulaPeriodItems();

// The digit label k = 1..5.
ControlId digitLabel(int k);

}  // namespace sscplan
