#include "tests/windows/probe_driving.h"

#include <commctrl.h>

#include <cstring>

#include "platform/win32/wide_text.h"

namespace sscplan::probe {
namespace {

constexpr UINT kAnswerMs = 3000;

bool isClass(HWND window, const wchar_t* name) {
    wchar_t found[256] = {};
    GetClassNameW(window, found, 256);
    return lstrcmpiW(found, name) == 0;
}

std::string post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(window, message, wParam, lParam) ? "" : "the message was not posted";
}

// The WM_COMMAND a control sends its parent with `code`.
std::string notifyParent(HWND control, WORD code) {
    return post(GetParent(control), WM_COMMAND,
                MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                reinterpret_cast<LPARAM>(control));
}

}  // namespace

std::string click(HWND control) {
    if (isClass(control, WC_BUTTONW)) return post(control, BM_CLICK, 0, 0);
    return notifyParent(control, BN_CLICKED);
}

std::string slide(HWND slider, int position) {
    if (!isClass(slider, TRACKBAR_CLASSW)) return "not a slider";
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(slider, TBM_SETPOS, TRUE, position, SMTO_ABORTIFHUNG, kAnswerMs,
                             &ignored)) {
        return "the slider did not answer";
    }
    const UINT scroll = (GetWindowLongW(slider, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    HWND parent = GetParent(slider);
    const auto handle = reinterpret_cast<LPARAM>(slider);
    std::string failed = post(parent, scroll, MAKEWPARAM(TB_THUMBPOSITION, position), handle);
    if (failed.empty()) failed = post(parent, scroll, MAKEWPARAM(TB_ENDTRACK, 0), handle);
    return failed;
}

std::string type(HWND edit, const std::string& text) {
    const std::wstring wide = widen(text);
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                             SMTO_ABORTIFHUNG, kAnswerMs, &ignored)) {
        return "the edit box did not answer";
    }
    return post(edit, WM_KILLFOCUS, 0, 0);
}

std::string choose(HWND combo, int index) {
    if (!isClass(combo, WC_COMBOBOXW)) return "not a combo box";
    DWORD_PTR selected = 0;
    if (!SendMessageTimeoutW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG,
                             kAnswerMs, &selected)) {
        return "the combo box did not answer";
    }
    if (static_cast<LONG_PTR>(selected) != index) return "no such item";
    return notifyParent(combo, CBN_SELCHANGE);
}

std::string toggleTreeItem(HWND tree, int index) {
    if (!isClass(tree, WC_TREEVIEWW)) return "not a tree view";
    DWORD_PTR item = 0;
    if (!SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_ABORTIFHUNG, kAnswerMs,
                             &item)) {
        return "the tree view did not answer";
    }
    for (int i = 0; i < index && item != 0; ++i) {
        if (!SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_NEXT, item, SMTO_ABORTIFHUNG,
                                 kAnswerMs, &item)) {
            return "the tree view did not answer";
        }
    }
    if (item == 0) return "no such item";
    DWORD_PTR selected = 0;
    if (!SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, item, SMTO_ABORTIFHUNG, kAnswerMs,
                             &selected) ||
        !selected) {
        return "the item was not selected";
    }
    std::string failed = post(tree, WM_KEYDOWN, VK_SPACE, 1);
    if (failed.empty()) failed = post(tree, WM_KEYUP, VK_SPACE, 0xC0000001);
    return failed;
}

std::string requestClose(HWND window) { return post(window, WM_CLOSE, 0, 0); }

std::string endSession(HWND window, bool& agreed) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                             kAnswerMs, &answer)) {
        return "the window did not answer the log-off query";
    }
    agreed = answer != 0;
    return agreed ? post(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF) : "";
}

std::string pressDialogButton(HWND dialog, int buttonId) {
    HWND button = GetDlgItem(dialog, buttonId);
    return post(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(buttonId), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
}

std::string putOnClipboard(const std::string& text) {
    const std::wstring wide = widen(text);
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return "no memory";
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return "the clipboard is held by another program";
    }
    EmptyClipboard();
    const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!put) GlobalFree(memory);
    return put ? "" : "the clipboard took nothing";
}

}  // namespace sscplan::probe
