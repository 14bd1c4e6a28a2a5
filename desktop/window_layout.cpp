/*
 * Holds the fixed control tables of the main window and the loading window and hands them out as
 * spans over constexpr arrays, so the returned views stay valid for the whole run. Each entry
 * gives a control's id, object name, kind, parent, rect relative to that parent, and initial text.
 * The table order is the creation order, and each canvas comes before its children. The history
 * columns and formula period items are kept in the same way. digitLabel turns a draw position into
 * a control id by counting from the first digit label.
 */
#include "desktop/window_layout.h"

#include <array>

namespace sscplan {
namespace {

using K = ControlKind;
using I = ControlId;

// Every rect is relative to the entry's parent. The two picture buttons end on the window's right
// edge (972 + 28 = 1000, the width of kMainWindowRect), and their height of 33 matches
// kTopLineHeight. The timer and balloon entries have empty rects because they are never laid out.
// Children of the period and bet panels use offsets inside the panel: for example, the switch
// button at 128 with width 57 ends at 185, within the panel's width of 186.
constexpr std::array kMainWindow{
    ControlSpec{I::kMainWindow, "", K::kWindow, I::kNone, kMainWindowRect, ""},
    ControlSpec{I::kTitle,
                "透明标签_窗口标题",
                K::kTransparentLabel,
                I::kMainWindow,
                {9, 4, 806, 24},
                "Velmor重庆时时彩计划全能版"},
    ControlSpec{I::kMinimise, "图形按钮2", K::kPictureButton, I::kMainWindow, {944, 0, 28, 33}, ""},
    ControlSpec{I::kClose, "图形按钮1", K::kPictureButton, I::kMainWindow, {972, 0, 28, 33}, ""},
    ControlSpec{I::kLiveCaption,
                "透明标签1",
                K::kTransparentLabel,
                I::kMainWindow,
                {7, 37, 83, 32},
                "实时开奖"},
    ControlSpec{I::kPeriod,
                "透明标签_当前期号",
                K::kTransparentLabel,
                I::kMainWindow,
                {14, 108, 154, 16},
                "当前期号:00000000-00"},
    ControlSpec{
        I::kDigit1, "透明标签_开奖1", K::kTransparentLabel, I::kMainWindow, {193, 99, 27, 28}, "0"},
    ControlSpec{ControlId{1007},
                "透明标签_开奖2",
                K::kTransparentLabel,
                I::kMainWindow,
                {253, 99, 27, 28},
                "0"},
    ControlSpec{ControlId{1008},
                "透明标签_开奖3",
                K::kTransparentLabel,
                I::kMainWindow,
                {313, 99, 27, 28},
                "0"},
    ControlSpec{ControlId{1009},
                "透明标签_开奖4",
                K::kTransparentLabel,
                I::kMainWindow,
                {373, 99, 27, 28},
                "0"},
    ControlSpec{
        I::kDigit5, "透明标签_开奖5", K::kTransparentLabel, I::kMainWindow, {433, 99, 27, 28}, "0"},
    ControlSpec{I::kCountdownCaption,
                "透明标签17",
                K::kTransparentLabel,
                I::kMainWindow,
                {50, 170, 115, 16},
                "开奖剩余时间："},
    ControlSpec{I::kCountdown,
                "透明标签_开奖时间",
                K::kTransparentLabel,
                I::kMainWindow,
                {184, 166, 152, 24},
                "00：00：00"},
    ControlSpec{I::kDrawTimer, "时钟_剩余开奖时间", K::kTimer, I::kMainWindow, {}, ""},
    ControlSpec{I::kPlanBox, "编辑框_计划", K::kPlanEdit, I::kMainWindow, {5, 222, 530, 396}, ""},
    // After the plan box: the period panel stands on top of it.
    ControlSpec{
        I::kPeriodPanel, "画板_期数设置", K::kCanvas, I::kMainWindow, {332, 222, 186, 32}, ""},
    ControlSpec{I::kPeriodCaption,
                "透明标签7",
                K::kTransparentLabel,
                I::kPeriodPanel,
                {12, 4, 77, 24},
                "公式期数设置"},
    ControlSpec{
        I::kFormulaCombo, "组合框_公式期数", K::kComboBox, I::kPeriodPanel, {89, 5, 40, 20}, ""},
    ControlSpec{
        I::kSwitch, "超级按钮_期数切换", K::kButton, I::kPeriodPanel, {128, 0, 57, 31}, "切换"},
    // Hidden until start-up has succeeded.
    ControlSpec{I::kBetPanel, "画板1", K::kCanvas, I::kMainWindow, {5, 272, 531, 60}, ""},
    ControlSpec{I::kBetBar, "多功能条1", K::kSlider, I::kBetPanel, {19, 24, 368, 16}, ""},
    ControlSpec{I::kBetEdit, "编辑框_注数", K::kSpinEdit, I::kBetPanel, {392, 23, 32, 19}, "25"},
    ControlSpec{
        I::kBetUnit, "透明标签5", K::kTransparentLabel, I::kBetPanel, {443, 22, 17, 20}, "注"},
    ControlSpec{
        I::kConfirmBet, "按钮_修改注数", K::kButton, I::kBetPanel, {457, 22, 60, 20}, "确认修改"},
    ControlSpec{I::kCleanPlan,
                "超级按钮_清理计划",
                K::kButton,
                I::kMainWindow,
                {176, 621, 146, 34},
                "清理计划并重新获取"},
    ControlSpec{I::kCopy, "超级按钮_复制", K::kButton, I::kMainWindow, {457, 622, 57, 31}, "复制"},
    ControlSpec{I::kBalloon, "气球提示框1", K::kBalloon, I::kMainWindow, {}, ""},
    ControlSpec{I::kHistoryCaption,
                "透明标签2",
                K::kTransparentLabel,
                I::kMainWindow,
                {546, 37, 182, 32},
                "历史开奖"},
    // The history list's header line: the list shows no header of its own.
    ControlSpec{I::kHistoryHeader,
                "标签1",
                K::kLabel,
                I::kMainWindow,
                {546, 69, 180, 25},
                "     开奖期号        开奖号"},
    ControlSpec{I::kHistory,
                "超级列表框_历史开奖",
                K::kReportList,
                I::kMainWindow,
                {546, 93, 180, 562},
                ""},
    ControlSpec{
        I::kWebPanel, "超文本浏览框1", K::kWebBrowser, I::kMainWindow, {736, 42, 259, 613}, ""},
};

// The controls are stacked down the window. The picture takes 51 to 144, and the label takes 144
// to 184, which is exactly the height of kLoadingWindowRect.
constexpr std::array kLoadingWindow{
    ControlSpec{I::kLoadingWindow, "加载窗口", K::kWindow, I::kNone, kLoadingWindowRect, ""},
    ControlSpec{
        I::kLoadingPicture, "图片框1", K::kPicture, I::kLoadingWindow, {0, 51, 300, 93}, ""},
    ControlSpec{I::kLoadingText,
                "标签1",
                K::kLabel,
                I::kLoadingWindow,
                {0, 144, 300, 40},
                "正在获取网络数据,请稍后……"},
};

// The two widths add to 162, which fits inside the history list's width of 180. The titles name
// the same two columns that the main window's separate header label shows.
constexpr std::array kHistoryColumns{ListColumn{"开奖期号", 100}, ListColumn{"开奖号", 62}};
// These are the choices offered in the formula period combo box, top to bottom.
constexpr std::array<std::string_view, 3> kFormulaPeriodItems{"1", "2", "3"};

}  // namespace

std::span<const ControlSpec> mainWindowControls() { return kMainWindow; }
std::span<const ControlSpec> loadingWindowControls() { return kLoadingWindow; }
std::span<const ListColumn> historyColumns() { return kHistoryColumns; }
std::span<const std::string_view> formulaPeriodItems() { return kFormulaPeriodItems; }

// Expects k from 1 to 5 and relies on the digit ids being consecutive. For example, k = 3 gives
// 1006 + 3 - 1 = 1008, the third digit label.
ControlId digitLabel(int k) { return ControlId{static_cast<int>(ControlId::kDigit1) + k - 1}; }

}  // namespace sscplan
