// probe_target: a small window with one control of each kind the desktop program has, wired
// as the program wires them, for the window probe's own test. Exit status 7 when closed, so
// that the test sees the probe report the program's own status.
#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

// Control IDs. Each one is passed as the child's HMENU, so GetDlgItem, GetDlgItemTextW and
// WM_COMMAND's LOWORD all find the control by this number.
enum : int {
    kLabel = 101,
    kAskButton = 102,
    kSlider = 103,
    kBetEdit = 104,
    kSpin = 105,
    kCombo = 106,
    kChoice = 107,
    kList = 108,
    kCopyButton = 109,
    kBusyButton = 110,
};

// How long the busy button keeps the window's thread from its messages, as a blocking
// network call would.
constexpr DWORD kBusyMs = 6000;

// PostQuitMessage puts this value in the final WM_QUIT's wParam, and wWinMain returns that as the
// process exit status.
constexpr int kClosedStatus = 7;

// Creates a visible child control of the given class with extra style bits. The control ID travels
// in the HMENU argument, which is how child windows get an ID. Returns the new handle, or null if
// creation fails.
HWND child(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int id, int x, int y,
           int w, int h) {
    return CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Adds two report-view columns, each 100 pixels wide, then the sample rows.
void fillList(HWND list) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<wchar_t*>(L"开奖期号");
    ListView_InsertColumn(list, 0, &column);
    column.pszText = const_cast<wchar_t*>(L"开奖号");
    ListView_InsertColumn(list, 1, &column);
    // Each new row goes on top, as the history list's do.
    const wchar_t* rows[][2] = {{L"20261213-001", L"12345"}, {L"20261213-002", L"67890"}};
    for (auto& row : rows) {
        // The item is left with iItem 0, so ListView_InsertItem puts each row at index 0. Row 0 is
        // therefore always the row just inserted, which is why its second column is set on row 0.
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.pszText = const_cast<wchar_t*>(row[0]);
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, 0, 1, const_cast<wchar_t*>(row[1]));
    }
}

void create(HWND window) {
    child(window, WC_STATICW, L"标签文字", 0, kLabel, 10, 10, 200, 20);
    child(window, WC_BUTTONW, L"确认", BS_PUSHBUTTON, kAskButton, 220, 10, 80, 24);
    HWND slider = child(window, TRACKBAR_CLASSW, L"", TBS_HORZ, kSlider, 10, 40, 200, 24);
    // The slider range matches the spin's 25 to 70, so values copied between the slider and the
    // edit stay within both ranges.
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(25, 70));
    HWND edit = child(window, WC_EDITW, L"25", WS_BORDER | ES_NUMBER, kBetEdit, 220, 40, 40, 20);
    // The up-down is created with zero size. Once UDM_SETBUDDY names the edit, UDS_ALIGNRIGHT
    // places it against the edit's right edge, and UDS_SETBUDDYINT writes its position into the
    // edit's text.
    HWND spin =
        child(window, UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT, kSpin, 0, 0, 0, 0);
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(spin, UDM_SETRANGE32, 25, 70);
    HWND combo = child(window, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST, kCombo, 10, 70, 60, 100);
    for (const wchar_t* item : {L"1", L"2", L"3"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // Index 2 selects the third item. A programmatic selection sends no CBN_SELCHANGE, so kChoice
    // stays empty until the selection is changed through the control.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    child(window, WC_STATICW, L"", 0, kChoice, 80, 70, 120, 20);
    fillList(child(window, WC_LISTVIEWW, L"", LVS_REPORT | WS_BORDER, kList, 10, 100, 200, 100));
    child(window, WC_BUTTONW, L"复制", BS_PUSHBUTTON, kCopyButton, 220, 100, 80, 24);
    child(window, WC_BUTTONW, L"忙", BS_PUSHBUTTON, kBusyButton, 220, 130, 80, 24);
}

// GetDlgItemTextW truncates longer texts to the 256-wchar buffer. Because the buffer starts
// zeroed, a failed read gives an empty string.
std::wstring textOf(HWND window, int id) {
    wchar_t text[256] = {};
    GetDlgItemTextW(window, id, text, 256);
    return text;
}

void copyLabel(HWND window) {
    const std::wstring text = textOf(window, kLabel);
    // The size counts the terminating null, which lstrcpyW also copies. The clipboard takes
    // moveable global memory.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    lstrcpyW(static_cast<wchar_t*>(GlobalLock(memory)), text.c_str());
    GlobalUnlock(memory);
    if (OpenClipboard(window)) {
        // EmptyClipboard makes this window the clipboard owner, which must happen before
        // SetClipboardData is called.
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }
}

void command(HWND window, int id, int code) {
    if (id == kAskButton && code == BN_CLICKED) {
        // MessageBoxW runs its own modal loop and returns only once the box is answered. Any
        // answer other than IDOK, including closing the box, picks the second label text.
        const int answer = MessageBoxW(window, L"要继续吗？", L"信息：", MB_OKCANCEL);
        SetDlgItemTextW(window, kLabel, answer == IDOK ? L"答了确定" : L"答了取消");
    } else if (id == kCopyButton && code == BN_CLICKED) {
        copyLabel(window);
    } else if (id == kBusyButton && code == BN_CLICKED) {
        // Sleeping on the window's own thread means no messages are handled until the call
        // returns.
        Sleep(kBusyMs);
    } else if (id == kBetEdit && code == EN_KILLFOCUS) {
        const int value = static_cast<int>(GetDlgItemInt(window, kBetEdit, nullptr, FALSE));
        SendDlgItemMessageW(window, kSlider, TBM_SETPOS, TRUE, value);
    } else if (id == kCombo && code == CBN_SELCHANGE) {
        SetDlgItemTextW(window, kChoice, (L"选了 " + textOf(window, kCombo)).c_str());
    }
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            create(window);
            return 0;
        case WM_COMMAND:
            command(window, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_HSCROLL:
            // Trackbars report movement to their parent as WM_HSCROLL, with lParam holding the
            // trackbar's handle. Other horizontal scroll sources are ignored.
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, kSlider)) {
                const auto position = SendDlgItemMessageW(window, kSlider, TBM_GETPOS, 0, 0);
                // SetDlgItemInt changes the edit's text without giving it EN_KILLFOCUS, so the
                // copy does not bounce back to the slider.
                SetDlgItemInt(window, kBetEdit, static_cast<UINT>(position), FALSE);
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(kClosedStatus);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The trackbar, up-down and list view classes must be registered here, before WM_CREATE's
    // create() makes those children.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                                       ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is the form the class brush accepts in place of a real brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"ProbeTarget";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"ProbeTarget", L"探针靶窗", WS_OVERLAPPEDWINDOW, 40, 40, 340,
                                  260, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOW);
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error, and the loop stops on both. After WM_QUIT,
    // message.wParam holds the status given to PostQuitMessage.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
