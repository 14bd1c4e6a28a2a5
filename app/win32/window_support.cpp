/*
 * Helpers for the program's windows: registering a window class only once, and reading a window's
 * whole text.
 */
#include "app/win32/window_support.h"

#include <algorithm>

namespace sscplan {

void registerWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    if (GetClassInfoExW(instance, name, &cls)) return;
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = procedure;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hIcon = icon;
    cls.lpszClassName = name;
    RegisterClassExW(&cls);
}

std::wstring windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One extra slot holds the terminating null that GetWindowTextW writes; the string is then cut
    // to the count actually copied, which is zero on failure.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

}  // namespace sscplan
