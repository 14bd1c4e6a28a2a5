#include "app/win32/dpi.h"

namespace sscplan {
namespace {

// Windows 10 (1607) and later; looked up so that the program still starts on a system
// without them, at the system's DPI then.
template <typename Function>
Function user32Function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int windowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kLayoutDpi;
}

int scaled(int layoutPixels, int dpi) { return MulDiv(layoutPixels, dpi, kLayoutDpi); }

RECT scaledRect(const Rect& rect, int dpi) {
    const int left = scaled(rect.left, dpi);
    const int top = scaled(rect.top, dpi);
    return RECT{left, top, left + scaled(rect.width, dpi), top + scaled(rect.height, dpi)};
}

RECT outerRect(const Rect& client, DWORD style, DWORD exStyle, int dpi) {
    using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32Function<AdjustFn>("AdjustWindowRectExForDpi");
    RECT rect = scaledRect(client, dpi);
    if (adjustForDpi) {
        adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi));
    } else {
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
    // The frame's corner stands where the layout puts the window, as a toolkit's move() does.
    OffsetRect(&rect, scaled(client.left, dpi) - rect.left, scaled(client.top, dpi) - rect.top);
    return rect;
}

}  // namespace sscplan
