/*
 * Runs the updater's small window on the UI thread while the update job runs on another thread.
 * The job calls reportProgress and reportFinished, which store values in atomics and post private
 * WM_APP messages. handle() picks those up on the window's thread: showLatestProgress switches the
 * bar from marquee to a fixed range once a total is known, and the finished message ends
 * runUntilFinished. show() must succeed before any report, since the posts go to window_. Layout
 * is redone at the window's DPI on creation and on each DPI change.
 */
#include "updater/win32/updater_window.h"

#include <commctrl.h>

#include "app/win32/dpi.h"
#include "app/win32/window_support.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

const wchar_t* const kClassName = L"SscplanUpdaterWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Private messages in the WM_APP range, posted across threads and handled in handle() on the
// window's thread.
constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kFinishedMessage = WM_APP + 2;
// The bar's steps once the total is known.
constexpr int kBarSteps = 1000;
constexpr UINT kMarqueeStepMs = 30;

// In layout pixels (96 DPI), the Qt updater's size.
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 110;
constexpr Rect kHeadingRect{10, 14, 300, 40};
constexpr Rect kBarRect{20, 68, 280, 18};

HMENU controlId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

void place(HWND control, const Rect& rect, int dpi) {
    const RECT at = scaledRect(rect, dpi);
    SetWindowPos(control, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Win32UpdaterWindow::Win32UpdaterWindow(const UpdaterRequest& request)
    : caption_(widen(request.title)),
      heading_(widen("正在更新\n" + request.version + " → " + request.offeredVersion)) {}

Win32UpdaterWindow::~Win32UpdaterWindow() {
    if (window_) {
        HWND window = window_;
        window_ = nullptr;
        DestroyWindow(window);
    }
}

bool Win32UpdaterWindow::show() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(kClassName, &ownedWindowProcedure<Win32UpdaterWindow>, nullptr);
    // The size given here is only provisional; layOut recomputes the outer size for the window's
    // DPI and centres it.
    window_ = CreateWindowExW(0, kClassName, caption_.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              kClientWidth, kClientHeight, nullptr, nullptr, instance, this);
    if (!window_) return false;
    // The replacement cannot be called off half-way: the window stays until the job ends.
    EnableMenuItem(GetSystemMenu(window_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    label_ = CreateWindowExW(0, WC_STATICW, heading_.c_str(),
                             WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0, 0, 0, 0, window_,
                             controlId(kUpdaterHeadingId), instance, nullptr);
    // Moving on its own while the total is unknown.
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 0, 0, 0, 0,
                           window_, controlId(kUpdaterProgressBarId), instance, nullptr);
    if (!label_ || !bar_) return false;
    SendMessageW(bar_, PBM_SETMARQUEE, TRUE, kMarqueeStepMs);
    layOut(nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    return true;
}

void Win32UpdaterWindow::runUntilFinished() {
    MSG message;
    // The loop stops once finished_ is set, or when GetMessageW returns 0 (WM_QUIT) or -1 (error).
    while (!finished_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32UpdaterWindow::reportProgress(std::uint64_t received, std::uint64_t total) {
    // The values are stored before the flag is tested, so the one pending message shows numbers at
    // least this recent; later calls made before it is handled only overwrite the values.
    received_ = received;
    total_ = total;
    if (!progressPosted_.exchange(true)) PostMessageW(window_, kProgressMessage, 0, 0);
}

void Win32UpdaterWindow::reportFinished() { PostMessageW(window_, kFinishedMessage, 0, 0); }

void Win32UpdaterWindow::showLatestProgress() {
    // The flag is cleared before reading, so a report arriving during this read posts a fresh
    // message instead of being lost.
    progressPosted_ = false;
    const std::uint64_t total = total_;
    if (total == 0) return;
    // Received is clamped to the total, so the bar never passes its end.
    const std::uint64_t received = received_ < total ? received_.load() : total;
    // The marquee style is dropped only once, on the first known total, and the range set to
    // 0..kBarSteps.
    if (GetWindowLongPtrW(bar_, GWL_STYLE) & PBS_MARQUEE) {
        SendMessageW(bar_, PBM_SETMARQUEE, FALSE, 0);
        SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) & ~PBS_MARQUEE);
        SendMessageW(bar_, PBM_SETRANGE32, 0, kBarSteps);
    }
    // For example 3000 bytes of 12000 gives 3000 × 1000 / 12000 = 250.
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(received * kBarSteps / total), 0);
}

// At the window's DPI: centred on its monitor's work area at first, where Windows suggests
// after a move to a monitor of another DPI.
void Win32UpdaterWindow::layOut(const RECT* suggested) {
    // dpi_ is refreshed first, because both the outer size and the child rectangles below depend
    // on it.
    dpi_ = windowDpi(window_);
    RECT outer = outerRect(Rect{0, 0, kClientWidth, kClientHeight}, kStyle, 0, dpi_);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    int left = 0;
    int top = 0;
    if (suggested) {
        left = suggested->left;
        top = suggested->top;
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& area = monitor.rcWork;
        // For example a work area from 0 to 1920 and an outer width of 340 gives left = (1920 −
        // 340) / 2 = 790.
        left = area.left + (area.right - area.left - width) / 2;
        top = area.top + (area.bottom - area.top - height) / 2;
    }
    SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    place(label_, kHeadingRect, dpi_);
    place(bar_, kBarRect, dpi_);
    SendMessageW(label_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts_.font(kDefaultFontPixels, false, dpi_)), TRUE);
}

LRESULT Win32UpdaterWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case kProgressMessage:
            showLatestProgress();
            return 0;
        case kFinishedMessage:
            // This only sets the flag; runUntilFinished sees it once this dispatch returns.
            finished_ = true;
            return 0;
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(window_, &area);
            FillRect(reinterpret_cast<HDC>(w), &area, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_CLOSE:
            // Closing is swallowed, so Alt+F4 cannot end the window while the job runs.
            return 0;
        case WM_DPICHANGED:
            // lParam carries the rectangle Windows suggests for the new DPI.
            layOut(reinterpret_cast<const RECT*>(l));
            return 0;
        default:
            return DefWindowProcW(window_, message, w, l);
    }
}

}  // namespace sscplan
