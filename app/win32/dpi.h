#pragma once

#include <windows.h>

#include "desktop/window_layout.h"

namespace sscplan {

// The layout's pixels are those of a 96-DPI screen; a window shows them at its own DPI.
inline constexpr int kLayoutDpi = 96;

// The DPI a window is shown at (its monitor's under per-monitor awareness).
int windowDpi(HWND window);
int scaled(int layoutPixels, int dpi);
RECT scaledRect(const Rect& rect, int dpi);
// The outer rectangle of a window whose client area is `client` (screen position and size
// in layout pixels) at `dpi`.
RECT outerRect(const Rect& client, DWORD style, DWORD exStyle, int dpi);

}  // namespace sscplan
