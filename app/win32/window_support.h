#pragma once

#include <windows.h>

#include <string>

namespace sscplan {

// Registers a window class of this program once (later calls find it registered).
void registerWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon);

// A window's text, whole.
std::wstring windowText(HWND window);

}  // namespace sscplan
