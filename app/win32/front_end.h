#pragma once

#include <memory>

#include "app/win32/ports.h"
#include "desktop/front_end.h"

namespace sscplan {

// The Win32 front end: the system's message boxes, the thread's message queue, the shell's
// browser hand-over, and the two windows over the Win32 API and the common controls.
class Win32FrontEnd final : public FrontEnd {
  public:
    Win32FrontEnd();
    ~Win32FrontEnd() override;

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
    Win32MessageBoxes messages_;
    Win32EventPump events_;
    Win32UrlOpener urls_;
};

}  // namespace sscplan
