/*
 * Draws the main window's balloon tip in a popup window of its own. pop measures the text with the
 * owner's font and lets balloonRect place the box and stem around the given tip point. It then
 * shapes the window with the outline region and starts a hide timer. handle routes painting,
 * clicks and the timer. paint fills and frames that same region and centres the text in
 * balloonBody's rectangle, using the font and DPI-scaled measures that the latest pop stored.
 */
#include "app/win32/balloon.h"

#include <vector>

#include "app/win32/dpi.h"
#include "app/win32/window_support.h"

namespace sscplan {
namespace {

const wchar_t* const kBalloonClass = L"SscplanBalloon";
constexpr UINT_PTR kHideTimer = 1;
const COLORREF kFill = RGB(255, 255, 225);
const COLORREF kBorder = RGB(118, 118, 118);

BalloonMeasures scaledMeasures(int dpi) {
    // Starts from a default BalloonMeasures and scales each of its four fields to `dpi`, so the
    // padding and the stem grow with the owner's DPI.
    const BalloonMeasures layout;
    return BalloonMeasures{scaled(layout.paddingX, dpi), scaled(layout.paddingY, dpi),
                           scaled(layout.stemHeight, dpi), scaled(layout.stemHalfWidth, dpi)};
}

SIZE textSize(HWND window, HFONT font, const std::wstring& text) {
    SIZE size{};
    // The extent is measured with `font` selected, and the previous object is put back before the
    // DC is released, so the window's DC is left as it was.
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return size;
}

// The window's shape; the window owns the region once it is set.
HRGN outlineRegion(int width, int height, const BalloonMeasures& measures) {
    std::vector<POINT> points;
    for (const Point& vertex : balloonOutline(width, height, measures)) {
        points.push_back(POINT{vertex.x, vertex.y});
    }
    // The points are in window coordinates, with the origin at the window's top-left, as
    // SetWindowRgn expects.
    return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
}

}  // namespace

Win32Balloon::Win32Balloon(HWND owner) {
    registerWindowClass(kBalloonClass, &ownedWindowProcedure<Win32Balloon>, nullptr);
    // A top-level tool window, free to stand past the main window's edge, above other
    // windows and in no task bar; clicking it leaves the focus where it is.
    CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kBalloonClass, L"",
                    WS_POPUP, 0, 0, 0, 0, owner, nullptr, GetModuleHandleW(nullptr), this);
}

Win32Balloon::~Win32Balloon() {
    if (window_) DestroyWindow(window_);
}

void Win32Balloon::pop(const std::wstring& text, POINT stemTip, HFONT font, int dpi) {
    // The window is gone once its owner has been destroyed (see WM_NCDESTROY); after that, nothing
    // is shown.
    if (!window_) return;
    font_ = font;
    measures_ = scaledMeasures(dpi);
    const SIZE size = textSize(window_, font_, text);
    const Rect shown = balloonRect({stemTip.x, stemTip.y}, size.cx, size.cy, measures_);
    SetWindowTextW(window_, text.c_str());
    // FALSE means no redraw here; InvalidateRect below repaints the whole window once it has been
    // placed and shown.
    SetWindowRgn(window_, outlineRegion(shown.width, shown.height, measures_), FALSE);
    SetWindowPos(window_, HWND_TOPMOST, shown.left, shown.top, shown.width, shown.height,
                 SWP_NOACTIVATE);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
    // Setting the same timer ID again restarts it, so a second pop within kBalloonShownMs gets a
    // full period of its own.
    SetTimer(window_, kHideTimer, kBalloonShownMs, nullptr);
}

void Win32Balloon::hide() {
    if (!window_) return;
    // Reached from the timer and from a click; the timer is stopped either way, so a hidden
    // balloon is not hidden again later.
    KillTimer(window_, kHideTimer);
    ShowWindow(window_, SW_HIDE);
}

LRESULT Win32Balloon::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole shape
        case WM_MOUSEACTIVATE:
            // The click leaves activation where it was, but it still arrives as WM_LBUTTONDOWN and
            // hides the balloon.
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN:
            hide();
            return 0;
        case WM_TIMER:
            if (w == kHideTimer) hide();
            return 0;
        case WM_NCDESTROY: {
            // Destroyed with its owner when that goes first.
            const HWND window = window_;
            // Clearing the user data and window_ before the default handling keeps later messages
            // from reaching this object, and it makes pop, hide and the destructor do nothing with
            // the destroyed handle.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            return DefWindowProcW(window, message, w, l);
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

void Win32Balloon::paint() {
    PAINTSTRUCT paintStruct;
    HDC dc = BeginPaint(window_, &paintStruct);
    RECT client;
    GetClientRect(window_, &client);
    // The border inside the window's own shape, so that none of it is cut off.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // Without a window region (ERROR), the shape falls back to the whole client rectangle.
    if (GetWindowRgn(window_, shape) == ERROR) SetRectRgn(shape, 0, 0, client.right, client.bottom);
    HBRUSH fill = CreateSolidBrush(kFill);
    HBRUSH border = CreateSolidBrush(kBorder);
    FillRgn(dc, shape, fill);
    FrameRgn(dc, shape, border, 1, 1);
    DeleteObject(border);
    DeleteObject(fill);
    // GetWindowRgn copied the region into `shape`, so deleting it leaves the window's own region
    // in place.
    DeleteObject(shape);

    // The text box is the body without the stem, taken from the client size and the stored
    // measures; DT_VCENTER centres vertically only together with DT_SINGLELINE.
    const Rect body = balloonBody(client.right, client.bottom, measures_);
    RECT textBox{body.left, body.top, body.left + body.width, body.top + body.height};
    const std::wstring text = windowText(window_);
    HGDIOBJ previous = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    // COLOR_INFOTEXT is the system's tooltip text colour, drawn over the fixed pale fill with a
    // transparent background.
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    EndPaint(window_, &paintStruct);
}

}  // namespace sscplan
