/*
 * Builds the two windows for the shared desktop logic and runs the thread's message queue. Each
 * main-window event is forwarded to a MainWindowLogic handler, and the web panel is made through a
 * factory that hands it the logic's navigation; runMessageLoop() returns once quit() posts
 * WM_QUIT.
 */
#include "app/win32/front_end.h"

#include <windows.h>

#include "app/win32/loading_window.h"
#include "app/win32/main_window.h"
#include "app/win32/web_panel.h"
#include "desktop/main_window_logic.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

// Every event of the window goes to the shared logic's handler.
Win32WindowEvents eventsOf(MainWindowLogic& logic) {
    // The lambdas hold the logic by reference, so it must outlive the window that keeps them; the
    // braces fill Win32WindowEvents in order, so this list must follow its field order.
    return {
        [&logic](int position) { logic.onBetBarMoved(position); },
        [&logic] { logic.onBetEditLostFocus(); },
        [&logic] { logic.onConfirmBetCount(); },
        [&logic] { logic.applyFormulaPeriods(); },
        [&logic] { logic.onCleanPlan(); },
        [&logic] { logic.onCopyPlan(); },
        [&logic] { logic.onMinimise(); },
        [&logic] { logic.onDrawTimer(); },
        [&logic] { logic.onClosed(); },
    };
}

}  // namespace

Win32FrontEnd::Win32FrontEnd() = default;
Win32FrontEnd::~Win32FrontEnd() = default;

std::unique_ptr<LoadingWindow> Win32FrontEnd::createLoadingWindow(
    std::string caption, std::function<void()> onUserClose) {
    return std::make_unique<Win32LoadingWindow>(std::move(caption), std::move(onUserClose));
}

std::unique_ptr<MainWindowSurface> Win32FrontEnd::createMainWindow(MainWindowLogic& logic) {
    const Win32WebPanelFactory makeWebPanel = [&logic](HWND parent, int id, const RECT& place) {
        return Win32WebPanel::create(parent, id, place, logic.navigation());
    };
    return std::make_unique<Win32MainWindow>(eventsOf(logic), makeWebPanel);
}

std::string Win32FrontEnd::currentDirectory() {
    // With a zero length the call returns the size needed including the terminating null; the
    // second call returns the count copied without it, so a result not below `length` (the
    // directory changed between the calls, or a failure) leaves an empty string.
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(length, L'\0');
    const DWORD copied = GetCurrentDirectoryW(length, path.data());
    path.resize(copied < length ? copied : 0);
    return narrow(path);
}

void Win32FrontEnd::runMessageLoop() {
    MSG message;
    // GetMessageW returns -1 on error and 0 on WM_QUIT, and the loop ends on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32FrontEnd::quit() { PostQuitMessage(0); }

}  // namespace sscplan
