#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace sscplan {

class NavigationRule;

// The web panel: the system's browser control (IWebBrowser2) hosted in a child window of
// the main window. Every navigation and new-window request of the page goes through `rule`.
class Win32WebPanel {
  public:
    // nullptr when the control cannot be created (a system without the HTML engine): the
    // main window then goes on without a panel, with no dialog and no wait.
    static std::unique_ptr<Win32WebPanel> create(HWND parent, int controlId, const RECT& rect,
                                                 NavigationRule& rule);
    virtual ~Win32WebPanel() = default;

    // Starts loading `url` (the program's own load); nothing waits for it.
    virtual void navigate(const std::string& url) = 0;
    // The panel's place in its parent's client area, in device pixels.
    virtual void setRect(const RECT& rect) = 0;
};

}  // namespace sscplan
