#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sscplan {

class EventPump;
class LoadingWindow;
class MainWindowLogic;
class MainWindowSurface;
class MessageBoxes;
class UrlOpener;

// What a window toolkit gives the shared program: its message boxes, event pump and browser
// hand-over, its two windows, and its message loop. The Qt and the Win32 front end each
// implement it; the program's tests use a fake.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    virtual MessageBoxes& messages() = 0;
    virtual EventPump& events() = 0;
    virtual UrlOpener& urls() = 0;

    // The loading window with the caption; the user closing it runs `onUserClose`.
    virtual std::unique_ptr<LoadingWindow> createLoadingWindow(
        std::string caption, std::function<void()> onUserClose) = 0;
    // The hidden main window built from mainWindowControls(), every event handed to `logic`.
    virtual std::unique_ptr<MainWindowSurface> createMainWindow(MainWindowLogic& logic) = 0;

    // The process's current directory, where the settings file lives.
    virtual std::string currentDirectory() = 0;
    // Runs the message loop until quit().
    virtual void runMessageLoop() = 0;
    virtual void quit() = 0;
};

}  // namespace sscplan
