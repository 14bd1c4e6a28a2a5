#pragma once

#include <windows.h>

#include <memory>

#include "app/win32/web_panel.h"

namespace sscplan {

// Whether the system has the HTML engine whose document the browser control shows.
bool htmlEngineAvailable();

// The browser control (CLSID_WebBrowser) in place in a new child window of `parent` with
// the ID `controlId`, its page's navigations decided by `rule`; nullptr when a step fails.
// It asks nothing of the HTML engine: Win32WebPanel::create makes sure that is there.
std::unique_ptr<Win32WebPanel> embedBrowserControl(HWND parent, int controlId, const RECT& rect,
                                                   NavigationRule& rule);

}  // namespace sscplan
