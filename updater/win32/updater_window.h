#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "app/win32/ui_font.h"
#include "updater/core/updater_job.h"

namespace sscplan {

// The IDs of the window's two controls (for tools that read the window from outside).
inline constexpr int kUpdaterHeadingId = 101;
inline constexpr int kUpdaterProgressBarId = 102;

// The updater's small window: what is being updated and how far the download is. The job
// runs on another thread and reports through reportProgress and reportFinished, which post
// to the window's thread; the window keeps answering meanwhile.
class Win32UpdaterWindow {
  public:
    explicit Win32UpdaterWindow(const UpdaterRequest& request);
    Win32UpdaterWindow(const Win32UpdaterWindow&) = delete;
    Win32UpdaterWindow& operator=(const Win32UpdaterWindow&) = delete;
    ~Win32UpdaterWindow();

    // Creates and shows the window; false when it could not be made.
    bool show();
    HWND handle() const { return window_; }

    // Runs the window's messages until reportFinished; the window stays (a message box may
    // name it as its owner) until this object goes.
    void runUntilFinished();

    // From any thread. Bytes received and the total announced (0: unknown, the bar then
    // keeps moving).
    void reportProgress(std::uint64_t received, std::uint64_t total);
    void reportFinished();

  private:
    template <typename Owner>
    friend LRESULT CALLBACK ownedWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void layOut(const RECT* suggested);
    void showLatestProgress();

    std::wstring caption_;
    std::wstring heading_;
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HWND bar_ = nullptr;
    int dpi_ = 96;
    bool finished_ = false;
    FontCache fonts_;
    // The latest progress; one message on its way at a time, however fast bytes arrive.
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> progressPosted_{false};
};

}  // namespace sscplan
