#include "app/win32/balloon.h"

#include <commctrl.h>

namespace sscplan {
namespace {

constexpr UINT kShownMs = 4000;

TTTOOLINFOW toolOf(HWND owner, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_TRACK;
    tool.hwnd = owner;
    tool.uId = Win32Balloon::kHideTimer;
    tool.lpszText = text;
    return tool;
}

LRESULT CALLBACK hideOnClick(HWND tip, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self) {
    if (message == WM_LBUTTONDOWN) {
        reinterpret_cast<Win32Balloon*>(self)->hide();
        return 0;
    }
    return DefSubclassProc(tip, message, w, l);
}

}  // namespace

Win32Balloon::Win32Balloon(HWND owner) : owner_(owner) {}

Win32Balloon::~Win32Balloon() {
    if (tip_) DestroyWindow(tip_);
}

void Win32Balloon::pop(const std::wstring& text, POINT stemTip) {
    text_ = text;
    if (!tip_) {
        tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | TTS_BALLOON, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        if (!tip_) return;
        TTTOOLINFOW tool = toolOf(owner_, text_.data());
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SetWindowSubclass(tip_, &hideOnClick, 0, reinterpret_cast<DWORD_PTR>(this));
    }
    TTTOOLINFOW tool = toolOf(owner_, text_.data());
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(stemTip.x, stemTip.y));
    SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    SetTimer(owner_, kHideTimer, kShownMs, nullptr);
}

void Win32Balloon::hide() {
    KillTimer(owner_, kHideTimer);
    if (!tip_) return;
    TTTOOLINFOW tool = toolOf(owner_, text_.data());
    SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace sscplan
