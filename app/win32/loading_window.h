#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "app/win32/picture.h"
#include "app/win32/ui_font.h"
#include "platform/program_ports.h"

namespace sscplan {

// The loading window of start-up, built from loadingWindowControls(): the picture and the
// text under it, in a window with the edition's caption. The user closing it runs
// `onUserClose`; close() by the program does not.
class Win32LoadingWindow final : public LoadingWindow {
  public:
    Win32LoadingWindow(std::string caption, std::function<void()> onUserClose);
    ~Win32LoadingWindow() override;

    bool show(const std::string& text) override;
    bool close() override;

    // The open window; nullptr when closed.
    HWND window() const { return window_; }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void layOut();
    void drawItem(const DRAWITEMSTRUCT& item);

    std::string caption_;
    std::function<void()> onUserClose_;
    HWND window_ = nullptr;
    int dpi_ = 96;
    std::optional<Picture> picture_;
    FontCache fonts_;
    HBRUSH background_ = nullptr;
};

}  // namespace sscplan
