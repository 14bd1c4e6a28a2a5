#include "tests/windows/probe_reading.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/win32/wide_text.h"

namespace sscplan::probe {
namespace {

using nlohmann::json;

// How long a window may take to answer one message; a window that takes longer is busy.
constexpr UINT kAnswerMs = 3000;
// The longest text of one list view cell.
constexpr int kCellChars = 512;

bool ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerMs,
                               &result) != 0;
}

std::wstring className(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

json rectOf(const RECT& r) {
    return json::array({r.left, r.top, r.right - r.left, r.bottom - r.top});
}

// The rect relative to the client area of the window's parent.
json rectInParent(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return rectOf(r);
}

// Enumerates windows into a vector: EnumWindows and EnumChildWindows take a callback.
BOOL CALLBACK collect(HWND window, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> allTopLevel() {
    std::vector<HWND> found;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<HWND> descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

DWORD ownerOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

json comboItems(HWND combo) {
    json items = json::array();
    DWORD_PTR count = 0;
    if (!ask(combo, CB_GETCOUNT, 0, 0, count)) return items;
    for (DWORD_PTR i = 0; i < count; ++i) {
        DWORD_PTR length = 0;
        if (!ask(combo, CB_GETLBTEXTLEN, i, 0, length) ||
            length == static_cast<DWORD_PTR>(CB_ERR)) {
            items.push_back(nullptr);
            continue;
        }
        std::wstring text(length + 1, L'\0');
        DWORD_PTR copied = 0;
        if (!ask(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()), copied)) {
            items.push_back(nullptr);
            continue;
        }
        text.resize(copied == static_cast<DWORD_PTR>(CB_ERR) ? 0 : copied);
        items.push_back(narrow(text));
    }
    return items;
}

// The state image index (the tick box's look) of each root item of a tree view.
json rootItemTicks(HWND tree) {
    json ticks = json::array();
    DWORD_PTR item = 0;
    if (!ask(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, item)) return ticks;
    while (item != 0) {
        DWORD_PTR state = 0;
        if (!ask(tree, TVM_GETITEMSTATE, item, TVIS_STATEIMAGEMASK, state)) break;
        ticks.push_back(static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12));
        if (!ask(tree, TVM_GETNEXTITEM, TVGN_NEXT, item, item)) break;
    }
    return ticks;
}

// What a control of a known class adds to its entry.
void addClassDetails(HWND control, const std::wstring& kind, json& entry) {
    DWORD_PTR value = 0;
    if (kind == TRACKBAR_CLASSW) {
        if (ask(control, TBM_GETPOS, 0, 0, value)) entry["position"] = static_cast<LONG>(value);
        DWORD_PTR low = 0, high = 0;
        if (ask(control, TBM_GETRANGEMIN, 0, 0, low) && ask(control, TBM_GETRANGEMAX, 0, 0, high)) {
            entry["range"] = json::array({static_cast<LONG>(low), static_cast<LONG>(high)});
        }
    } else if (kind == WC_COMBOBOXW) {
        if (ask(control, CB_GETCURSEL, 0, 0, value)) entry["selected"] = static_cast<LONG>(value);
        entry["items"] = comboItems(control);
    } else if (kind == WC_LISTVIEWW) {
        if (ask(control, LVM_GETITEMCOUNT, 0, 0, value)) entry["rows"] = static_cast<LONG>(value);
    } else if (kind == WC_TREEVIEWW) {
        entry["ticks"] = rootItemTicks(control);
    } else if (kind == UPDOWN_CLASSW) {
        // The 16-bit form: the 32-bit one writes through addresses in the asking process.
        if (ask(control, UDM_GETRANGE, 0, 0, value)) {
            entry["range"] =
                json::array({static_cast<short>(HIWORD(value)), static_cast<short>(LOWORD(value))});
        }
    }
}

int columnCount(HWND list) {
    DWORD_PTR header = 0, count = 0;
    if (!ask(list, LVM_GETHEADER, 0, 0, header) || header == 0) return 1;
    if (!ask(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, count)) return 1;
    return count > 0 ? static_cast<int>(count) : 1;
}

// A block of memory in another process, freed when this goes.
class RemoteBlock {
  public:
    RemoteBlock(HANDLE process, SIZE_T size)
        : process_(process),
          address_(
              VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteBlock() {
        if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    char* address() const { return static_cast<char*>(address_); }

  private:
    HANDLE process_;
    void* address_;
};

}  // namespace

json controlText(HWND control) {
    DWORD_PTR length = 0;
    if (!ask(control, WM_GETTEXTLENGTH, 0, 0, length)) return nullptr;
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!ask(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), copied)) {
        return nullptr;
    }
    text.resize(copied);
    return narrow(text);
}

json keptText(HWND window) {
    wchar_t text[1024] = {};
    InternalGetWindowText(window, text, 1024);
    return narrow(text);
}

json topLevelWindows(DWORD processId) {
    json windows = json::array();
    for (HWND window : allTopLevel()) {
        if (ownerOf(window) != processId) continue;
        wchar_t caption[512] = {};
        // A top-level window's caption is kept by the system: reading it sends nothing.
        GetWindowTextW(window, caption, 512);
        RECT r{};
        GetWindowRect(window, &r);
        json children = json::array();
        for (HWND child : descendants(window)) {
            if (GetParent(child) == window) children.push_back(GetDlgCtrlID(child));
        }
        windows.push_back({{"hwnd", reinterpret_cast<std::uintptr_t>(window)},
                           {"class", narrow(className(window))},
                           {"caption", narrow(caption)},
                           {"rect", rectOf(r)},
                           {"visible", IsWindowVisible(window) != 0},
                           {"children", children}});
    }
    return windows;
}

json controls(HWND window) {
    json list = json::array();
    // The controls share their window's thread: once one did not answer, the others are
    // not asked (each would cost the whole wait again).
    bool busy = false;
    for (HWND control : descendants(window)) {
        const std::wstring kind = className(control);
        HWND parent = GetParent(control);
        json entry = {{"hwnd", reinterpret_cast<std::uintptr_t>(control)},
                      {"id", GetDlgCtrlID(control)},
                      {"parent", parent == window ? 0 : GetDlgCtrlID(parent)},
                      {"class", narrow(kind)},
                      {"text", busy ? json(nullptr) : controlText(control)},
                      {"rect", rectInParent(control)},
                      {"visible", IsWindowVisible(control) != 0}};
        if (entry["text"].is_null()) {
            busy = true;
            entry["kept"] = keptText(control);
        } else {
            addClassDetails(control, kind, entry);
        }
        list.push_back(std::move(entry));
    }
    return list;
}

json listRows(HWND list, HANDLE process) {
    DWORD_PTR count = 0;
    if (!ask(list, LVM_GETITEMCOUNT, 0, 0, count)) return nullptr;
    const int columns = columnCount(list);
    RemoteBlock block(process, sizeof(LVITEMW) + kCellChars * sizeof(wchar_t));
    if (block.address() == nullptr) return nullptr;
    auto* remoteText = reinterpret_cast<wchar_t*>(block.address() + sizeof(LVITEMW));
    json rows = json::array();
    for (DWORD_PTR row = 0; row < count; ++row) {
        json cells = json::array();
        for (int column = 0; column < columns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = remoteText;
            item.cchTextMax = kCellChars;
            DWORD_PTR length = 0;
            wchar_t text[kCellChars] = {};
            if (!WriteProcessMemory(process, block.address(), &item, sizeof item, nullptr) ||
                !ask(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(block.address()),
                     length) ||
                !ReadProcessMemory(process, remoteText, text, sizeof text, nullptr)) {
                return nullptr;
            }
            text[kCellChars - 1] = L'\0';
            cells.push_back(narrow(text));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

json messageBoxes(DWORD processId) {
    json boxes = json::array();
    for (HWND window : allTopLevel()) {
        if (ownerOf(window) != processId || !IsWindowVisible(window) ||
            className(window) != L"#32770") {
            continue;
        }
        wchar_t caption[512] = {};
        GetWindowTextW(window, caption, 512);
        std::string text;
        json buttons = json::array();
        for (HWND child : descendants(window)) {
            const std::wstring kind = className(child);
            const json shown = controlText(child);
            if (kind == WC_BUTTONW && IsWindowVisible(child)) {
                buttons.push_back({{"id", GetDlgCtrlID(child)}, {"text", shown}});
            } else if (kind == WC_STATICW && shown.is_string()) {
                text += shown.get<std::string>();
            }
        }
        boxes.push_back({{"hwnd", reinterpret_cast<std::uintptr_t>(window)},
                         {"caption", narrow(caption)},
                         {"text", text},
                         {"buttons", buttons}});
    }
    return boxes;
}

json clipboardText() {
    // Another program may hold the clipboard open for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr)) {
            json text = nullptr;
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
                    text = narrow(wide);
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
            return text;
        }
        Sleep(20);
    }
    return nullptr;
}

}  // namespace sscplan::probe
