#pragma once

#include <windows.h>

#include <string>

namespace sscplan {

// Registers a window class of this program once (later calls find it registered).
void registerWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon);

// The window procedure of a class of windows each owned by an `Owner`, passed as
// CreateWindowEx's last argument: from WM_NCCREATE on, the owner's `window_` is the window
// and its `handle` answers the window's messages. An owner befriends it.
template <typename Owner>
LRESULT CALLBACK ownedWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        owner->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!owner || owner->window_ != window) return DefWindowProcW(window, message, w, l);
    return owner->handle(message, w, l);
}

// A window's text, whole.
std::wstring windowText(HWND window);

}  // namespace sscplan
