#pragma once

#include <windows.h>

#include <string>

namespace sscplan {

// The balloon tip of the main window: no icon, its stem on a screen point, hidden after a
// few seconds or when clicked.
class Win32Balloon {
  public:
    explicit Win32Balloon(HWND owner);
    ~Win32Balloon();
    Win32Balloon(const Win32Balloon&) = delete;
    Win32Balloon& operator=(const Win32Balloon&) = delete;

    // `stemTip` in physical screen pixels.
    void pop(const std::wstring& text, POINT stemTip);
    void hide();
    // The owner's timer message that hides the balloon.
    static constexpr UINT_PTR kHideTimer = 1026;

  private:
    HWND owner_;
    HWND tip_ = nullptr;
    std::wstring text_;
};

}  // namespace sscplan
