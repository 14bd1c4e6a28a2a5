/*
 * Shows the start-up loading window: a captioned window of fixed size whose owner-drawn children,
 * the picture and one text line, come from loadingWindowControls() and are placed in layout pixels
 * scaled to the window's DPI. show() creates it and pumps pending messages so it is painted before
 * start-up blocks; close() destroys it. The window procedure finds the object through
 * GWLP_USERDATA, and the user's close only hides the window and runs the callback.
 */
#include "app/win32/loading_window.h"

#include <commctrl.h>

#include "app/win32/dpi.h"
#include "app/win32/ports.h"
#include "app/win32/resources.h"
#include "app/win32/window_support.h"
#include "desktop/window_layout.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

const wchar_t* const kClassName = L"SscplanLoadingWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const COLORREF kBackground = RGB(0xfb, 0xf4, 0xea);

}  // namespace

Win32LoadingWindow::Win32LoadingWindow(std::string caption, std::function<void()> onUserClose)
    : caption_(std::move(caption)), onUserClose_(std::move(onUserClose)) {}

// close() does nothing when already closed; the brush outlives each window, so it is deleted only
// here.
Win32LoadingWindow::~Win32LoadingWindow() {
    close();
    if (background_) DeleteObject(background_);
}

bool Win32LoadingWindow::show(const std::string& text) {
    // A second show() while the window is open is refused and leaves the shown text as it was.
    if (window_) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(kClassName, &Win32LoadingWindow::procedure,
                        LoadIconW(instance, MAKEINTRESOURCEW(SSCPLAN_ICON)));
    // The picture and the brush are made once and kept for a later show() after close().
    if (!picture_) picture_.emplace(SSCPLAN_PICTURE_LOADING);
    if (!background_) background_ = CreateSolidBrush(kBackground);

    const std::wstring caption = widen(caption_);
    // The 100x100 size is temporary: layOut() sets the real position and size for the DPI. `this`
    // travels as creation data for procedure() to store.
    window_ = CreateWindowExW(0, kClassName, caption.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              100, 100, nullptr, nullptr, instance, this);
    if (!window_) return false;
    for (const ControlSpec& spec : loadingWindowControls()) {
        if (spec.kind == ControlKind::kWindow) continue;
        // Only the text control gets a caption; drawItem() reads it back from the control's window
        // text.
        const std::wstring label = spec.id == ControlId::kLoadingText ? widen(text) : L"";
        CreateWindowExW(0, WC_STATICW, label.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0, 0,
                        0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                        instance, nullptr);
    }
    layOut();
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    // Paint the window before start-up blocks on the server.
    Win32EventPump().runPending();
    return true;
}

bool Win32LoadingWindow::close() {
    if (!window_) return false;
    // window_ is cleared first, so messages sent while the window is destroyed fail procedure()'s
    // check and get default handling instead of handle().
    HWND window = window_;
    window_ = nullptr;
    DestroyWindow(window);
    return true;
}

void Win32LoadingWindow::layOut() {
    // outerRect() grows the scaled client rect by the frame at this DPI, so the client area keeps
    // its layout size: at 120 DPI, 96 layout pixels become 120.
    dpi_ = windowDpi(window_);
    const RECT outer = outerRect(kLoadingWindowRect, kStyle, 0, dpi_);
    SetWindowPos(window_, nullptr, outer.left, outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    HFONT font = fonts_.font(kDefaultFontPixels, false, dpi_);
    for (const ControlSpec& spec : loadingWindowControls()) {
        if (spec.kind == ControlKind::kWindow) continue;
        HWND control = GetDlgItem(window_, static_cast<int>(spec.id));
        const RECT place = scaledRect(spec.rect, dpi_);
        SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

void Win32LoadingWindow::drawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    FillRect(dc, &area, background_);
    // The picture is drawn over the freshly filled background; every other item is drawn as text.
    if (item.CtlID == static_cast<UINT>(ControlId::kLoadingPicture)) {
        picture_->draw(dc, area);
        return;
    }
    const std::wstring text = windowText(item.hwndItem);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ previous = SelectObject(dc, fonts_.font(kDefaultFontPixels, false, dpi_));
    DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
}

LRESULT CALLBACK Win32LoadingWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Win32LoadingWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Until CreateWindowExW returns and window_ is set, and after close() clears it, this check
    // fails, so messages of creation and destruction go to DefWindowProcW.
    auto* self = reinterpret_cast<Win32LoadingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || self->window_ != window) {
        return DefWindowProcW(window, message, w, l);
    }
    return self->handle(message, w, l);
}

LRESULT Win32LoadingWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(window_, &area);
            FillRect(reinterpret_cast<HDC>(w), &area, background_);
            return 1;
        }
        case WM_DRAWITEM:
            drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            return TRUE;
        case WM_DPICHANGED:
            layOut();
            // The window is resized through layOut() from the layout rect, not from the rectangle
            // WM_DPICHANGED suggests.
            InvalidateRect(window_, nullptr, TRUE);
            return 0;
        case WM_CLOSE:
            // The user's close hides the window; the program's own close() destroys it.
            ShowWindow(window_, SW_HIDE);
            if (onUserClose_) onUserClose_();
            return 0;
        default:
            return DefWindowProcW(window_, message, w, l);
    }
}

}  // namespace sscplan
