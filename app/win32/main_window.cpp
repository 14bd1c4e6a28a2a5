/*
 * Builds the frameless main window from mainWindowControls(): each spec becomes a child window,
 * kept as a Control with its current layout rect, and most of them are owner-drawn. Rects are
 * 96-DPI layout pixels scaled on every place(), so a DPI change only re-places the controls and
 * sets their fonts again. The window procedure and the canvas procedure both pass WM_COMMAND,
 * scroll and owner-draw messages to handle(), which turns them into Win32WindowEvents calls.
 * Labels and buttons paint the part of the background picture beneath them, or white inside a
 * canvas marked by paintWhite().
 */
#include "app/win32/main_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "app/win32/balloon.h"
#include "app/win32/control_look.h"
#include "app/win32/dpi.h"
#include "app/win32/plan_box_edit.h"
#include "app/win32/resources.h"
#include "app/win32/web_panel.h"
#include "app/win32/window_support.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

const wchar_t* const kWindowClass = L"SscplanMainWindow";
const wchar_t* const kCanvasClass = L"SscplanCanvas";
// WS_POPUP gives no system caption: the window draws its own top line and buttons, and
// WS_CLIPCHILDREN keeps the background paint off the children.
constexpr DWORD kWindowStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// The picture is taller than the window; the window shows its top.
constexpr Rect kBackgroundRect{0, 0, 1000, 700};
// The spin edit's buttons, at the right end of its rect.
constexpr int kSpinButtonsWidth = 12;
// How far the period choice drops down below its box.
constexpr int kComboDropHeight = 90;
constexpr int kSpinEditFontPixels = 11;

// Child IDs are the ControlId values, which is how drawItem(), handleCommand() and the subclass
// map a message back to its spec.
HMENU idOf(ControlId id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

void moveWindow(HWND window, const RECT& place) {
    SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Paints into a memory bitmap first, so that a label's picture and text never flicker.
class BufferedPaint {
  public:
    // The memory DC's origin is moved to the area's corner, so callers draw in the target's
    // coordinates; the destructor copies the result back with one BitBlt.
    BufferedPaint(HDC target, const RECT& area)
        : target_(target),
          area_(area),
          dc_(CreateCompatibleDC(target)),
          bitmap_(CreateCompatibleBitmap(target, area.right - area.left, area.bottom - area.top)),
          previous_(SelectObject(dc_, bitmap_)) {
        SetWindowOrgEx(dc_, area.left, area.top, nullptr);
    }
    // The bitmap is selected out of the memory DC before it is deleted, and the DC is deleted
    // last.
    ~BufferedPaint() {
        BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top,
               dc_, area_.left, area_.top, SRCCOPY);
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;
    HDC dc() const { return dc_; }

  private:
    HDC target_;
    RECT area_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

}  // namespace

// window_ is not taken from CreateWindowExW's return value: it must be set while the window is
// being created, or the constructor stops before any control is made.
Win32MainWindow::Win32MainWindow(Win32WindowEvents events, const Win32WebPanelFactory& makeWebPanel)
    : events_(std::move(events)),
      background_(SSCPLAN_PICTURE_BACKGROUND),
      closePicture_(SSCPLAN_PICTURE_CLOSE),
      minimisePicture_(SSCPLAN_PICTURE_MINIMISE),
      white_(CreateSolidBrush(RGB(255, 255, 255))) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(kWindowClass, &ownedWindowProcedure<Win32MainWindow>,
                        LoadIconW(instance, MAKEINTRESOURCEW(SSCPLAN_ICON)));
    registerWindowClass(kCanvasClass, &Win32MainWindow::canvasProcedure, nullptr);
    // Created at the unscaled layout rect; layOut() below moves and sizes it for the DPI once it
    // is known.
    CreateWindowExW(0, kWindowClass, L"", kWindowStyle, kMainWindowRect.left, kMainWindowRect.top,
                    kMainWindowRect.width, kMainWindowRect.height, nullptr, nullptr, instance,
                    this);
    if (!window_) return;
    dpi_ = windowDpi(window_);
    balloon_ = std::make_unique<Win32Balloon>(window_);
    createControls(makeWebPanel);
    layOut();
}

// The timer is stopped and the balloon and web panel released while the main window still exists;
// the white brush is deleted even when creation failed.
Win32MainWindow::~Win32MainWindow() {
    if (window_) {
        KillTimer(window_, static_cast<UINT_PTR>(ControlId::kDrawTimer));
        balloon_.reset();
        webPanel_.reset();
        DestroyWindow(window_);
    }
    DeleteObject(white_);
}

void Win32MainWindow::createControls(const Win32WebPanelFactory& makeWebPanel) {
    // reserve() keeps the vector from reallocating, since `control` and the pointers find()
    // returns must stay valid while later controls are pushed. A spec's parent must come earlier
    // in the list, or find() misses it and the control is put on the main window.
    const auto specs = mainWindowControls();
    controls_.reserve(specs.size());
    for (const ControlSpec& spec : specs) {
        if (spec.kind == ControlKind::kWindow) continue;
        controls_.push_back(Control{&spec, nullptr, nullptr, spec.rect, false});
        Control& control = controls_.back();
        const Control* parent = find(spec.parent);
        control.window = createControl(control, parent ? parent->window : window_, makeWebPanel);
    }
}

HWND Win32MainWindow::createControl(Control& control, HWND parent,
                                    const Win32WebPanelFactory& makeWebPanel) {
    const ControlSpec& spec = *control.spec;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring text = widen(spec.text);
    // Each child gets `this` as creation data; the canvas procedure stores it to find this window.
    const auto child = [&](DWORD exStyle, const wchar_t* cls, DWORD style) {
        return CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                               0, parent, idOf(spec.id), instance, this);
    };
    switch (spec.kind) {
        case ControlKind::kTransparentLabel:
        case ControlKind::kLabel:
        case ControlKind::kPicture:
            // Owner-drawn statics send WM_DRAWITEM to their parent, the main window or a canvas
            // that forwards it.
            return child(0, WC_STATICW, SS_OWNERDRAW);
        case ControlKind::kPictureButton:
        case ControlKind::kButton: {
            HWND button = child(0, WC_BUTTONW, BS_OWNERDRAW);
            // The subclass tracks the hovered button for drawItem() and sets the hand cursor on
            // text buttons.
            SetWindowSubclass(button, &Win32MainWindow::buttonProcedure, 0,
                              reinterpret_cast<DWORD_PTR>(this));
            return button;
        }
        case ControlKind::kCanvas: {
            // The bet-count panel stays hidden until start-up has succeeded.
            HWND canvas = child(WS_EX_CONTROLPARENT, kCanvasClass, WS_CLIPCHILDREN);
            if (spec.id == ControlId::kBetPanel) ShowWindow(canvas, SW_HIDE);
            return canvas;
        }
        case ControlKind::kPlanEdit: {
            HWND edit = child(
                0, WC_EDITW,
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL);
            makePlanBox(edit);
            return edit;
        }
        case ControlKind::kComboBox: {
            HWND combo = child(0, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
            // CB_ADDSTRING copies the item, so the temporary wide string may end after the call.
            for (const std::string_view item : formulaPeriodItems()) {
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(item).c_str()));
            }
            return combo;
        }
        case ControlKind::kSlider:
            return child(0, TRACKBAR_CLASSW, WS_TABSTOP | TBS_HORZ | TBS_NOTICKS);
        case ControlKind::kSpinEdit: {
            HWND edit = child(0, WC_EDITW, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
            // The buttons step the number in the edit; their limits bind only them.
            control.spinButtons = CreateWindowExW(
                0, UPDOWN_CLASSW, nullptr,
                WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0,
                0, parent, nullptr, instance, nullptr);
            SendMessageW(control.spinButtons, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
            return edit;
        }
        case ControlKind::kReportList: {
            HWND list = child(
                0, WC_LISTVIEWW,
                LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP);
            // Full-row selection highlights both columns of a row; double buffering keeps inserts
            // from flickering.
            ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
            int index = 0;
            for (const ListColumn& column : historyColumns()) {
                std::wstring title = widen(column.title);
                LVCOLUMNW spec{};
                spec.mask = LVCF_TEXT | LVCF_WIDTH;
                spec.pszText = title.data();
                // Unscaled widths for now; place() sets them for the DPI.
                spec.cx = column.width;
                SendMessageW(list, LVM_INSERTCOLUMNW, index++, reinterpret_cast<LPARAM>(&spec));
            }
            return list;
        }
        case ControlKind::kWebBrowser:
            if (makeWebPanel) {
                // The panel always goes on the main window, whatever the spec's parent, and keeps
                // no HWND in controls_, so place() moves it through setRect().
                webPanel_ =
                    makeWebPanel(window_, static_cast<int>(spec.id), scaledRect(spec.rect, dpi_));
            }
            return nullptr;
        case ControlKind::kTimer:
        case ControlKind::kBalloon:
        case ControlKind::kWindow:
            return nullptr;
    }
    return nullptr;
}

void Win32MainWindow::layOut() {
    // The screen position is scaled along with the size: at 120 DPI a left edge at 100 lands at
    // 125.
    const RECT outer = scaledRect(kMainWindowRect, dpi_);
    SetWindowPos(window_, nullptr, outer.left, outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    for (Control& control : controls_) place(control);
    applyFonts();
}

void Win32MainWindow::place(Control& control) {
    // control.rect starts as the spec's rect and changes through setRect().
    RECT area = scaledRect(control.rect, dpi_);
    switch (control.spec->kind) {
        case ControlKind::kSpinEdit: {
            // At 144 DPI the 12 layout pixels of buttons take 18 pixels off the right of the
            // edit's rect.
            const int buttons = scaled(kSpinButtonsWidth, dpi_);
            moveWindow(control.window,
                       RECT{area.left, area.top, area.right - buttons, area.bottom});
            moveWindow(control.spinButtons,
                       RECT{area.right - buttons, area.top, area.right, area.bottom});
            return;
        }
        case ControlKind::kComboBox:
            // A drop-down list's window height includes its list, so the box's own height is set
            // with CB_SETITEMHEIGHT for item -1: the scaled rect height less 6, e.g. 16 for a
            // 22-pixel rect at 96 DPI.
            area.bottom += scaled(kComboDropHeight, dpi_);
            moveWindow(control.window, area);
            SendMessageW(control.window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                         scaled(control.rect.height, dpi_) - 6);
            return;
        case ControlKind::kReportList: {
            int index = 0;
            for (const ListColumn& column : historyColumns()) {
                // Column widths are scaled again on each place(), so a DPI change keeps the
                // columns in proportion.
                ListView_SetColumnWidth(control.window, index++, scaled(column.width, dpi_));
            }
            moveWindow(control.window, area);
            return;
        }
        case ControlKind::kWebBrowser:
            if (webPanel_) webPanel_->setRect(area);
            return;
        default:
            if (control.window) moveWindow(control.window, area);
            return;
    }
}

void Win32MainWindow::applyFonts() {
    HFONT normal = fonts_.font(kDefaultFontPixels, false, dpi_);
    for (const Control& control : controls_) {
        if (!control.window) continue;
        // Spin edits use their own smaller size; every other control gets the default font, and
        // TRUE redraws each at once.
        HFONT font = control.spec->kind == ControlKind::kSpinEdit
                         ? fonts_.font(kSpinEditFontPixels, false, dpi_)
                         : normal;
        SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

// Linear search returning the first control with the ID, or null when no control of it was
// created.
Win32MainWindow::Control* Win32MainWindow::find(ControlId id) {
    for (Control& control : controls_) {
        if (control.spec->id == id) return &control;
    }
    return nullptr;
}

const Win32MainWindow::Control* Win32MainWindow::find(ControlId id) const {
    // Reuses the non-const search; the result is handed back as const.
    return const_cast<Win32MainWindow*>(this)->find(id);
}

HWND Win32MainWindow::control(ControlId id) const {
    const Control* found = find(id);
    return found ? found->window : nullptr;
}

HWND Win32MainWindow::balloon() const { return balloon_ ? balloon_->window() : nullptr; }

HWND Win32MainWindow::windowOf(ControlId id, ControlKind kind) const {
    const Control* found = find(id);
    return found && found->spec->kind == kind ? found->window : nullptr;
}

void Win32MainWindow::setCaption(const std::string& text) {
    SetWindowTextW(window_, widen(text).c_str());
}

// Only kinds whose window text is what they show; pictures, canvases, combo boxes, sliders and
// lists give null, so setText() and text() ignore them.
HWND Win32MainWindow::textWindow(ControlId id) const {
    const Control* found = find(id);
    if (!found) return nullptr;
    switch (found->spec->kind) {
        case ControlKind::kTransparentLabel:
        case ControlKind::kLabel:
        case ControlKind::kButton:
        case ControlKind::kPlanEdit:
        case ControlKind::kSpinEdit:
            return found->window;
        default:
            return nullptr;
    }
}

void Win32MainWindow::setText(ControlId id, const std::string& text) {
    if (HWND window = textWindow(id)) {
        SetWindowTextW(window, widen(text).c_str());
        // No erase: owner-drawn labels repaint their whole area, background included.
        InvalidateRect(window, nullptr, FALSE);
    }
}

std::string Win32MainWindow::text(ControlId id) const {
    HWND window = textWindow(id);
    return window ? narrow(windowText(window)) : std::string();
}

void Win32MainWindow::setRect(ControlId id, Rect rect) {
    Control* found = find(id);
    if (!found) return;
    // The rect is stored in layout pixels, so later DPI changes re-place the control at its new
    // place.
    found->rect = rect;
    place(*found);
}

Rect Win32MainWindow::rect(ControlId id) const {
    const Control* found = find(id);
    return found ? found->rect : Rect{};
}

void Win32MainWindow::showControl(ControlId id) {
    const Control* found = find(id);
    if (!found || !found->window) return;
    ShowWindow(found->window, SW_SHOW);
    // The spin buttons are a separate window and would stay hidden otherwise.
    if (found->spinButtons) ShowWindow(found->spinButtons, SW_SHOW);
}

void Win32MainWindow::paintWhite(ControlId id) {
    Control* found = find(id);
    if (!found || found->spec->kind != ControlKind::kCanvas) return;
    // Nothing in this file clears the flag: from now on paintUnder() fills this canvas and each
    // control inside it with white.
    found->white = true;
    RedrawWindow(found->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32MainWindow::reloadBackground() {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32MainWindow::selectItem(ControlId id, int index) {
    if (HWND combo = windowOf(id, ControlKind::kComboBox)) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

std::string Win32MainWindow::selectedItemText(ControlId id) const {
    HWND combo = windowOf(id, ControlKind::kComboBox);
    if (!combo) return {};
    // CB_ERR means nothing is selected; the length excludes the terminating null, so one more is
    // allocated and trimmed afterwards.
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return {};
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return narrow(text);
}

void Win32MainWindow::reportBarPosition() {
    const int now = position(ControlId::kBetBar);
    // Only changes are reported, so calls and scrolls that leave the position alone send no event.
    if (now == barPosition_) return;
    barPosition_ = now;
    if (events_.betBarMoved) events_.betBarMoved(now);
}

void Win32MainWindow::setRange(ControlId id, int minimum, int maximum) {
    HWND bar = windowOf(id, ControlKind::kSlider);
    if (!bar) return;
    // An inverted range collapses to its minimum: setRange(id, 5, 3) makes 5..5 and moves the
    // thumb to 5.
    maximum = std::max(minimum, maximum);
    const int clamped = std::clamp(position(id), minimum, maximum);
    SendMessageW(bar, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(bar, TBM_SETRANGEMAX, FALSE, maximum);
    // Setting the position by message does not send WM_HSCROLL, so the change is reported here.
    SendMessageW(bar, TBM_SETPOS, TRUE, clamped);
    reportBarPosition();
}

void Win32MainWindow::setPosition(ControlId id, int position) {
    HWND bar = windowOf(id, ControlKind::kSlider);
    if (!bar) return;
    const int minimum = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0));
    const int maximum = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0));
    SendMessageW(bar, TBM_SETPOS, TRUE, std::clamp(position, minimum, maximum));
    reportBarPosition();
}

int Win32MainWindow::position(ControlId id) const {
    HWND bar = windowOf(id, ControlKind::kSlider);
    return bar ? static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0)) : 0;
}

void Win32MainWindow::setSpinLimits(ControlId id, int lower, int upper) {
    const Control* found = find(id);
    if (!found || !found->spinButtons) return;
    // The low limit goes in wParam and the high one in lParam.
    SendMessageW(found->spinButtons, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void Win32MainWindow::clearRows(ControlId id) {
    if (HWND list = windowOf(id, ControlKind::kReportList)) ListView_DeleteAllItems(list);
}

void Win32MainWindow::insertTopRow(ControlId id, const std::string& first,
                                   const std::string& second) {
    HWND list = windowOf(id, ControlKind::kReportList);
    if (!list) return;
    std::wstring firstText = widen(first);
    std::wstring secondText = widen(second);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // Index 0 inserts the row at the top; the second column is then set as subitem 1 of the index
    // the list returned.
    item.iItem = 0;
    item.pszText = firstText.data();
    const auto row =
        static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return;
    item.iSubItem = 1;
    item.pszText = secondText.data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void Win32MainWindow::setTimerPeriod(int milliseconds) {
    const auto timer = static_cast<UINT_PTR>(ControlId::kDrawTimer);
    // Negative periods count as zero and stop the timer; SetTimer on the running ID replaces its
    // period.
    timerPeriod_ = std::max(milliseconds, 0);
    if (timerPeriod_ > 0) {
        SetTimer(window_, timer, static_cast<UINT>(timerPeriod_), nullptr);
    } else {
        KillTimer(window_, timer);
    }
}

int Win32MainWindow::timerPeriod() const { return timerPeriod_; }

void Win32MainWindow::placeCaretAtEnd(ControlId id) {
    HWND edit = windowOf(id, ControlKind::kPlanEdit);
    if (!edit) return;
    const int end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void Win32MainWindow::copyToClipboard(const std::string& text) {
    const std::wstring wide = widen(text);
    // The terminating null is counted too: "ab" needs (2 + 1) * 2 = 6 bytes.
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return;
    if (void* target = GlobalLock(memory)) {
        std::copy_n(wide.c_str(), wide.size() + 1, static_cast<wchar_t*>(target));
        GlobalUnlock(memory);
    }
    // Until SetClipboardData succeeds the memory still belongs to this process, so each failure
    // path frees it.
    if (!OpenClipboard(window_)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // The clipboard owns the memory once it takes it.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    CloseClipboard();
}

void Win32MainWindow::popBalloon(const std::string& text, Point stemTip) {
    // The point is the window's corner plus a place in the layout: that place is scaled.
    const Point corner = windowPosition();
    // With the corner at (100, 50) and a tip at (300, 80), at 144 DPI the offsets 200 and 30
    // become 300 and 45, giving (400, 95).
    const POINT tip{corner.x + scaled(stemTip.x - corner.x, dpi_),
                    corner.y + scaled(stemTip.y - corner.y, dpi_)};
    balloon_->pop(widen(text), tip, fonts_.font(kDefaultFontPixels, false, dpi_), dpi_);
}

void Win32MainWindow::setWebAddress(const std::string& url) {
    if (webPanel_) webPanel_->navigate(url);
}

Point Win32MainWindow::windowPosition() const {
    RECT outer{};
    GetWindowRect(window_, &outer);
    return Point{outer.left, outer.top};
}

void Win32MainWindow::showAndActivate() {
    ShowWindow(window_, SW_SHOW);
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
}

void Win32MainWindow::minimise() { ShowWindow(window_, SW_MINIMIZE); }

void Win32MainWindow::paintUnder(HDC dc, HWND control, const RECT& area) const {
    // Walks from the control up through its parents to the main window; a canvas marked white
    // anywhere on the way gets a white fill.
    for (HWND window = control; window && window != window_; window = GetParent(window)) {
        for (const Control& canvas : controls_) {
            if (canvas.window == window && canvas.white) {
                FillRect(dc, &area, white_);
                return;
            }
        }
    }
    POINT origin{0, 0};
    MapWindowPoints(control, window_, &origin, 1);
    // The area is mapped to the main window's client coordinates and back to layout pixels to pick
    // the matching part of the picture: at 120 DPI an area spanning 250..300 in client x reads
    // 200..240 of the picture.
    const RECT source{MulDiv(origin.x + area.left, kLayoutDpi, dpi_),
                      MulDiv(origin.y + area.top, kLayoutDpi, dpi_),
                      MulDiv(origin.x + area.right, kLayoutDpi, dpi_),
                      MulDiv(origin.y + area.bottom, kLayoutDpi, dpi_)};
    background_.drawPart(dc, area, source);
}

void Win32MainWindow::drawItem(const DRAWITEMSTRUCT& item) {
    const Control* found = find(static_cast<ControlId>(item.CtlID));
    if (!found) return;
    // The buffer is copied onto the item's DC when `paint` goes out of scope, after whichever
    // return below is taken.
    const BufferedPaint paint(item.hDC, item.rcItem);
    HDC dc = paint.dc();
    RECT area = item.rcItem;
    const std::wstring text = windowText(item.hwndItem);
    switch (found->spec->kind) {
        case ControlKind::kTransparentLabel:
        case ControlKind::kLabel: {
            const LabelLook look = labelLook(found->spec->id);
            if (look.fill) {
                HBRUSH fill = CreateSolidBrush(*look.fill);
                FillRect(dc, &area, fill);
                DeleteObject(fill);
            } else {
                // A label without fill shows what lies behind it, picture or white canvas.
                paintUnder(dc, item.hwndItem, area);
            }
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, look.color);
            HGDIOBJ previous = SelectObject(dc, fonts_.font(look.pixels, look.bold, dpi_));
            DrawTextW(
                dc, text.c_str(), -1, &area,
                (look.centred ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, previous);
            return;
        }
        case ControlKind::kPictureButton: {
            paintUnder(dc, item.hwndItem, area);
            const Picture& picture =
                found->spec->id == ControlId::kClose ? closePicture_ : minimisePicture_;
            picture.draw(dc, area);
            if (hovered_ == item.hwndItem) {
                // A light veil over the picture while the mouse is on it.
                HDC veil = CreateCompatibleDC(dc);
                HBITMAP pixel = CreateCompatibleBitmap(dc, 1, 1);
                HGDIOBJ previous = SelectObject(veil, pixel);
                SetPixel(veil, 0, 0, RGB(255, 255, 255));
                const BLENDFUNCTION blend{AC_SRC_OVER, 0, 40, 0};
                GdiAlphaBlend(dc, area.left, area.top, area.right - area.left,
                              area.bottom - area.top, veil, 0, 0, 1, 1, blend);
                SelectObject(veil, previous);
                DeleteObject(pixel);
                DeleteDC(veil);
            }
            return;
        }
        case ControlKind::kButton: {
            paintUnder(dc, item.hwndItem, area);
            ButtonState state = ButtonState::kNormal;
            // Pressed wins over hover while the mouse button is down on it.
            if (item.itemState & ODS_SELECTED) {
                state = ButtonState::kPressed;
            } else if (hovered_ == item.hwndItem) {
                state = ButtonState::kHover;
            }
            drawRedButton(dc, area, text.c_str(), state,
                          fonts_.font(kDefaultFontPixels, false, dpi_), dpi_);
            return;
        }
        default:
            return;
    }
}

bool Win32MainWindow::handleCommand(int id, int code) {
    const auto run = [](const std::function<void()>& handler) {
        if (handler) handler();
        return true;
    };
    // The bet edit's loss of focus is the only edit notification handled; any other command must
    // be a button click.
    if (code == EN_KILLFOCUS && id == static_cast<int>(ControlId::kBetEdit)) {
        return run(events_.betEditLostFocus);
    }
    if (code != BN_CLICKED) return false;
    switch (static_cast<ControlId>(id)) {
        case ControlId::kClose:
            // The close button goes through WM_CLOSE, so it shares the single close report with
            // Alt+F4.
            SendMessageW(window_, WM_CLOSE, 0, 0);
            return true;
        case ControlId::kMinimise:
            return run(events_.minimise);
        case ControlId::kSwitch:
            return run(events_.switchFormulaPeriods);
        case ControlId::kConfirmBet:
            return run(events_.confirmBetCount);
        case ControlId::kCleanPlan:
            return run(events_.cleanPlan);
        case ControlId::kCopy:
            return run(events_.copyPlan);
        default:
            return false;
    }
}

LRESULT Win32MainWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_ERASEBKGND:
            // WM_PAINT covers the client area with the picture and children are clipped, so
            // erasing would only cause flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            background_.draw(dc, scaledRect(kBackgroundRect, dpi_));
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_NCHITTEST: {
            // The top line drags the frameless window; its buttons answer for themselves.
            POINT point{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            ScreenToClient(window_, &point);
            if (point.y >= 0 && point.y < scaled(kTopLineHeight, dpi_)) return HTCAPTION;
            return HTCLIENT;
        }
        case WM_DRAWITEM:
            drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            return TRUE;
        case WM_COMMAND:
            // Unhandled commands fall through to DefWindowProcW.
            if (handleCommand(LOWORD(w), HIWORD(w))) return 0;
            break;
        case WM_HSCROLL:
            // Every scroll code from the bet bar is treated alike; reportBarPosition() drops those
            // that left the position unchanged.
            if (reinterpret_cast<HWND>(l) == control(ControlId::kBetBar)) reportBarPosition();
            return 0;
        case WM_CTLCOLORSTATIC:
            // The slider stands on the white bet-count panel.
            if (reinterpret_cast<HWND>(l) == control(ControlId::kBetBar)) {
                return reinterpret_cast<LRESULT>(white_);
            }
            break;
        case WM_TIMER:
            // The timer's ID is the ControlId value setTimerPeriod() and the destructor use.
            if (w == static_cast<WPARAM>(ControlId::kDrawTimer)) {
                if (events_.drawTimer) events_.drawTimer();
            }
            return 0;
        case WM_DPICHANGED: {
            // HIWORD is the new DPI; controls are placed and fonts applied before the window takes
            // the suggested rect, and the background is redrawn since all of it is scaled.
            dpi_ = HIWORD(w);
            const RECT* suggested = reinterpret_cast<const RECT*>(l);
            for (Control& control : controls_) place(control);
            applyFonts();
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            reloadBackground();
            return 0;
        }
        case WM_CLOSE:
            // Alt+F4, the task bar's close and the close button all end here.
            ShowWindow(window_, SW_HIDE);
            // closed_ makes the closed event fire once, whichever of WM_CLOSE and WM_ENDSESSION
            // comes first; the window is only hidden, and the destructor destroys it.
            if (!closed_) {
                closed_ = true;
                if (events_.closed) events_.closed();
            }
            return 0;
        case WM_ENDSESSION:
            // A nonzero wParam means the session is really ending, not that the end was cancelled.
            if (w && !closed_) {
                closed_ = true;
                if (events_.closed) events_.closed();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

LRESULT CALLBACK Win32MainWindow::canvasProcedure(HWND canvas, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        // Only canvases run this procedure, and createControl() gives each one the window as
        // creation data.
        SetWindowLongPtrW(
            canvas, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(canvas, GWLP_USERDATA));
    // Messages before WM_NCCREATE have no stored pointer and get default handling.
    if (!self) return DefWindowProcW(canvas, message, w, l);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(canvas, &paint);
            RECT area;
            GetClientRect(canvas, &area);
            // A canvas shows the background picture behind it, or white once paintWhite() has
            // marked it.
            self->paintUnder(dc, canvas, area);
            EndPaint(canvas, &paint);
            return 0;
        }
        // The controls on a canvas report to the window, which knows them by their IDs.
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_HSCROLL:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            return self->handle(message, w, l);
        default:
            return DefWindowProcW(canvas, message, w, l);
    }
}

LRESULT CALLBACK Win32MainWindow::buttonProcedure(HWND button, UINT message, WPARAM w, LPARAM l,
                                                  UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32MainWindow*>(data);
    switch (message) {
        case WM_MOUSEMOVE:
            // Only one button is hovered at a time: the previous one repaints without its hover
            // look, and TME_LEAVE asks for WM_MOUSELEAVE so the state clears when the mouse goes.
            if (self->hovered_ != button) {
                if (self->hovered_) InvalidateRect(self->hovered_, nullptr, FALSE);
                self->hovered_ = button;
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, button, 0};
                TrackMouseEvent(&track);
                InvalidateRect(button, nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            if (self->hovered_ == button) {
                self->hovered_ = nullptr;
                InvalidateRect(button, nullptr, FALSE);
            }
            break;
        case WM_SETCURSOR:
            // Only the red text buttons get the hand cursor; picture buttons keep the default one.
            if (const Control* found = self->find(static_cast<ControlId>(GetDlgCtrlID(button)));
                found && found->spec->kind == ControlKind::kButton) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_NCDESTROY:
            // The subclass is removed as the button is destroyed, so no call reaches it
            // afterwards.
            RemoveWindowSubclass(button, &Win32MainWindow::buttonProcedure, 0);
            break;
        default:
            break;
    }
    // Every message still reaches the button's own handling after the hover and cursor
    // bookkeeping.
    return DefSubclassProc(button, message, w, l);
}

}  // namespace sscplan
