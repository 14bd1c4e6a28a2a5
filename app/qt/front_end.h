#pragma once

#include "app/qt/qt_ports.h"
#include "desktop/front_end.h"

namespace sscplan {

// The Qt toolkit under the shared program: its message boxes, event pump, browser
// hand-over, windows and message loop. Needs a QApplication.
class QtFrontEnd final : public FrontEnd {
  public:
    MessageBoxes& messages() override { return messages_; }
    EventPump& events() override { return events_; }
    UrlOpener& urls() override { return urls_; }

    std::unique_ptr<LoadingWindow> createLoadingWindow(std::string caption,
                                                       std::function<void()> onUserClose) override;
    std::unique_ptr<MainWindowSurface> createMainWindow(MainWindowLogic& logic) override;

    std::string currentDirectory() override;
    void runMessageLoop() override;
    void quit() override;

  private:
    QtMessageBoxes messages_;
    QtEventPump events_;
    QtUrlOpener urls_;
};

}  // namespace sscplan
