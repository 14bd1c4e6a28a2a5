#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/app_state.h"
#include "desktop/navigation_rule.h"
#include "desktop/startup_host.h"
#include "desktop/window_layout.h"

namespace sscplan {

class LoadingWindow;
class MainView;
class MainWindowSurface;
class MessageBoxes;
class PlanBoard;
class PlanBox;
class StartupSequence;
class UrlOpener;
struct EditionInfo;

// What the main window's handlers work with. Every reference outlives the handlers.
struct MainWindowServices {
    const EditionInfo& edition;
    AppState& state;
    MainView& view;
    LoadingWindow& loading;
    StartupSequence& startup;
    PlanBoard& board;
    MessageBoxes& messages;
    UrlOpener& urls;                    // where the web panel's followed addresses go
    std::function<void()> onDrawTimer;  // every tick of the countdown timer
    std::function<void()> onClosed;     // the window was closed: the program ends
};

// Every decision of the main window that is not drawing: the creation handler with the
// visible start-up, the bet-count panel's set-up, and the handlers of the controls. A front
// end builds the window from mainWindowControls(), binds it here, and calls the handler of
// each event.
class MainWindowLogic final : public StartupHost {
  public:
    explicit MainWindowLogic(MainWindowServices services);
    ~MainWindowLogic() override;

    // The window the handlers act on; nullptr unbinds it.
    void bind(MainWindowSurface* surface);

    // The creation handler: settings ("配置.ini" in `currentDirectory`), the loading window,
    // both start-up phases; on success the window is shown and true returned. On false the
    // caller destroys the window.
    bool onCreated(const std::string& currentDirectory);

    void applyFormulaPeriods() override;
    void setWebAddress(const std::string& url) override;

    void onBetBarMoved(int position);
    void onBetEditLostFocus();
    void onConfirmBetCount();
    void onCleanPlan();
    void onCopyPlan();
    void onMinimise();
    void onDrawTimer();
    // The window was closed, by its close button or any close request of the system.
    void onClosed();

    // The web panel's rule: every navigation and new-window request of its page goes
    // through it.
    NavigationRule& navigation() { return navigation_; }

    // Where the copy confirmation's stem points, in screen coordinates: the middle of the
    // copy button's top edge.
    Point balloonPoint() const;

  private:
    void setUpBetPanel();

    MainWindowServices s_;
    MainWindowSurface* surface_ = nullptr;
    std::unique_ptr<PlanBox> planBox_;
    NavigationRule navigation_;
};

}  // namespace sscplan
