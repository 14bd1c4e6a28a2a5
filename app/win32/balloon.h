#pragma once

#include <windows.h>

#include <string>

#include "desktop/balloon_shape.h"

namespace sscplan {

// The balloon tip of the main window: a box with a stem under its middle, drawn
// in a popup of its own that never takes the focus. Popped up at a screen point, the stem's
// tip stands on that point and the box above it; it hides after a few seconds or when
// clicked.
class Win32Balloon {
  public:
    explicit Win32Balloon(HWND owner);
    ~Win32Balloon();
    Win32Balloon(const Win32Balloon&) = delete;
    Win32Balloon& operator=(const Win32Balloon&) = delete;

    // `stemTip` in physical screen pixels; `font` (the owner's UI font) and `dpi` those of
    // the owner, whose DPI the balloon's measures follow.
    void pop(const std::wstring& text, POINT stemTip, HFONT font, int dpi);
    void hide();
    HWND window() const { return window_; }

  private:
    template <typename Owner>
    friend LRESULT CALLBACK ownedWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void paint();

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    BalloonMeasures measures_;
};

}  // namespace sscplan
