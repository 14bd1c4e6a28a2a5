#include "desktop/main_window_logic.h"

#include <cstdint>

#include "common/edition.h"
#include "common/text.h"
#include "desktop/main_view.h"
#include "desktop/main_window_surface.h"
#include "desktop/startup_sequence.h"
#include "plans/plan_board.h"
#include "platform/ports.h"
#include "platform/program_ports.h"
#include "platform/settings_file.h"

namespace sscplan {
namespace {

const char* const kSettingsFileName = "/配置.ini";
const char* const kFormulaPeriodsKey = "公式期数";
const char* const kBetCountKey = "选择注数";
constexpr std::int32_t kDefaultFormulaPeriods = 3;

// The plan text box as the plan board sees it: the window's plan box control, while a
// window is bound.
class SurfacePlanBox final : public PlanBox {
  public:
    explicit SurfacePlanBox(MainWindowSurface* const& surface) : surface_(surface) {}

    void setText(const std::string& text) override {
        if (surface_) surface_->setText(ControlId::kPlanBox, text);
    }
    void placeCaretAtEnd() override {
        if (surface_) surface_->placeCaretAtEnd(ControlId::kPlanBox);
    }

  private:
    MainWindowSurface* const& surface_;
};

}  // namespace

MainWindowLogic::MainWindowLogic(MainWindowServices services)
    : s_(std::move(services)),
      planBox_(std::make_unique<SurfacePlanBox>(surface_)),
      navigation_([&state = s_.state] { return state.startupDone; }, s_.urls) {}

MainWindowLogic::~MainWindowLogic() = default;

void MainWindowLogic::bind(MainWindowSurface* surface) { surface_ = surface; }

bool MainWindowLogic::onCreated(const std::string& currentDirectory) {
    if (!surface_) return false;
    s_.state.settingsPath = currentDirectory + kSettingsFileName;
    SettingsFile settings(s_.state.settingsPath);
    settings.clearReadOnly();

    // A saved count outside 1 to 3 would leave the choice empty and start-up without a
    // plan; it is read as the default.
    std::int32_t periods = textToInt(settings.read(s_.edition.title, kFormulaPeriodsKey, "3"));
    if (periods < 1 || periods > 3) periods = kDefaultFormulaPeriods;
    surface_->selectItem(ControlId::kFormulaCombo, periods - 1);

    s_.loading.show("正在连接服务器……");
    surface_->setCaption(s_.edition.title);
    surface_->setText(ControlId::kTitle, s_.edition.title);
    surface_->paintWhite(ControlId::kPeriodPanel);
    surface_->clearRows(ControlId::kHistory);

    if (!s_.startup.connect(*this, *planBox_) || !s_.startup.loadData(*this)) return false;

    s_.view.setCountdownStopped(false);
    s_.state.startupDone = true;
    s_.loading.close();
    setUpBetPanel();
    surface_->showAndActivate();
    // The plan text arrived while the box was not shown yet: scroll its end into view now.
    surface_->placeCaretAtEnd(ControlId::kPlanBox);
    return true;
}

void MainWindowLogic::setUpBetPanel() {
    if (s_.edition.planName.empty()) return;
    surface_->reloadBackground();
    surface_->paintWhite(ControlId::kBetPanel);
    surface_->showControl(ControlId::kBetPanel);

    // The panel takes the plan box's place; the box and the period panel move down.
    Rect plan = surface_->rect(ControlId::kPlanBox);
    Rect bet = surface_->rect(ControlId::kBetPanel);
    bet.left = plan.left;
    bet.top = plan.top;
    surface_->setRect(ControlId::kBetPanel, bet);
    const int gap = bet.height + kBetPanelGap;
    plan.top = bet.top + gap;
    plan.height -= gap;
    surface_->setRect(ControlId::kPlanBox, plan);
    Rect period = surface_->rect(ControlId::kPeriodPanel);
    period.top = plan.top;
    surface_->setRect(ControlId::kPeriodPanel, period);

    surface_->setRange(ControlId::kBetBar, s_.edition.minBets, s_.edition.maxBets);
    surface_->setSpinLimits(ControlId::kBetEdit, s_.edition.minBets, s_.edition.maxBets);
    surface_->setPosition(ControlId::kBetBar, s_.edition.minBets);
    const std::string saved =
        SettingsFile(s_.state.settingsPath)
            .read(s_.edition.title, kBetCountKey, defaultBetCountText(s_.edition));
    surface_->setPosition(ControlId::kBetBar, textToInt(saved));
    const int position = surface_->position(ControlId::kBetBar);
    onBetBarMoved(position);
    s_.board.applyBetCount(position);
}

void MainWindowLogic::applyFormulaPeriods() {
    const std::int32_t n = s_.view.formulaPeriodChoice();
    if (n == s_.state.formulaPeriods) return;
    s_.state.formulaPeriods = n;
    SettingsFile(s_.state.settingsPath)
        .write(s_.edition.title, kFormulaPeriodsKey, std::to_string(n));
    s_.board.regenerate(s_.state.formulaPeriods);
}

void MainWindowLogic::setWebAddress(const std::string& url) {
    if (surface_) surface_->setWebAddress(url);
}

void MainWindowLogic::onBetBarMoved(int position) {
    // A toolkit may report controls while the window is still being built, before bind.
    if (!surface_) return;
    surface_->setText(ControlId::kBetEdit, std::to_string(position));
}

void MainWindowLogic::onBetEditLostFocus() {
    if (!surface_) return;
    // The bar takes the typed count, clamped to its range; the box follows the bar only
    // when the bar moved, so a typed count the bar already shows stays as typed.
    const int before = surface_->position(ControlId::kBetBar);
    surface_->setPosition(ControlId::kBetBar, textToInt(surface_->text(ControlId::kBetEdit)));
    const int after = surface_->position(ControlId::kBetBar);
    if (after != before) onBetBarMoved(after);
}

void MainWindowLogic::onConfirmBetCount() {
    const std::int32_t n = s_.view.betCount();
    if (n < s_.edition.minBets) {
        s_.view.setBetCount(s_.edition.minBets);
    } else if (n > s_.edition.maxBets) {
        s_.view.setBetCount(s_.edition.maxBets);
    }
    s_.board.applyBetCount(s_.view.betCount());
    SettingsFile(s_.state.settingsPath)
        .write(s_.edition.title, kBetCountKey, std::to_string(s_.view.betCount()));
    s_.messages.inform("更改获取注数成功！");
}

void MainWindowLogic::onCleanPlan() {
    s_.board.regenerate(s_.state.formulaPeriods);
    s_.messages.inform("清理成功！计划已经重新获取。");
}

Point MainWindowLogic::balloonPoint() const {
    if (!surface_) return {};
    const Point window = surface_->windowPosition();
    const Rect copy = surface_->rect(ControlId::kCopy);
    const double x = window.x + copy.left + copy.width / 2.0;
    return {static_cast<int>(x), window.y + copy.top};
}

void MainWindowLogic::onCopyPlan() {
    if (!surface_) return;
    surface_->copyToClipboard(surface_->text(ControlId::kPlanBox));
    surface_->popBalloon("已复制到剪辑版", balloonPoint());
}

void MainWindowLogic::onMinimise() {
    if (surface_) surface_->minimise();
}

void MainWindowLogic::onDrawTimer() {
    if (s_.onDrawTimer) s_.onDrawTimer();
}

void MainWindowLogic::onClosed() {
    if (s_.onClosed) s_.onClosed();
}

}  // namespace sscplan
