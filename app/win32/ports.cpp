/*
 * Windows-side ports: modal message boxes owned by the active window, a pump that drains queued
 * messages, and a URL opener that passes only http and https addresses to the shell.
 */
#include "app/win32/ports.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

int showMessage(const std::string& text, UINT buttons) {
    return MessageBoxW(GetActiveWindow(), widen(text).c_str(), widen(kMessageCaption).c_str(),
                       buttons | MB_SETFOREGROUND);
}

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

void Win32MessageBoxes::inform(const std::string& text) { showMessage(text, MB_OK); }

bool Win32MessageBoxes::confirm(const std::string& text) {
    return showMessage(text, MB_OKCANCEL) == IDOK;
}

void Win32EventPump::runPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // WM_QUIT is posted again with its exit code so the outer message loop still sees it,
            // and draining stops here.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool isWebAddress(const std::string& url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

void Win32UrlOpener::open(const std::string& url) {
    if (!isWebAddress(url)) return;
    ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace sscplan
