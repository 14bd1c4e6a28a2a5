/*
 * Subclasses an EDIT control so the user cannot change its text. Characters pass only through
 * planBoxCharacter, editing messages are swallowed and cut becomes copy. After each default
 * non-client paint, a border is framed over the control.
 */
#include "app/win32/plan_box_edit.h"

#include <commctrl.h>

#include "desktop/plan_box_input.h"

namespace sscplan {
namespace {

const COLORREF kBorder = RGB(0xd9, 0xc3, 0xa5);

bool keyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void drawBorder(HWND edit) {
    HDC dc = GetWindowDC(edit);
    RECT area;
    GetWindowRect(edit, &area);
    OffsetRect(&area, -area.left, -area.top);
    HBRUSH brush = CreateSolidBrush(kBorder);
    FrameRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(edit, dc);
}

LRESULT CALLBACK planBoxProcedure(HWND edit, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                  DWORD_PTR) {
    switch (message) {
        case WM_CHAR: {
            // When planBoxCharacter gives no value the character is dropped; otherwise its value
            // replaces the typed one.
            const std::optional<unsigned> passed = planBoxCharacter(static_cast<unsigned>(w));
            if (!passed) return 0;
            return DefSubclassProc(edit, message, *passed, l);
        }
        case WM_KEYDOWN:
            // The keys the box acts on itself, without a character: Delete removes text,
            // Shift+Delete cuts and Shift+Insert pastes.
            if (w == VK_DELETE) {
                // Plain Delete is swallowed; with Shift held it only copies, leaving the text in
                // place.
                if (keyDown(VK_SHIFT)) SendMessageW(edit, WM_COPY, 0, 0);
                return 0;
            }
            if (w == VK_INSERT && keyDown(VK_SHIFT)) return 0;
            break;
        case WM_CUT:
            SendMessageW(edit, WM_COPY, 0, 0);
            return 0;
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
        case EM_UNDO:
        case WM_CONTEXTMENU:
        case WM_IME_CHAR:
        case WM_IME_COMPOSITION:
            return 0;
        case WM_NCPAINT: {
            const LRESULT result = DefSubclassProc(edit, message, w, l);
            // The frame is drawn after the default painting, which would otherwise paint over it.
            drawBorder(edit);
            return result;
        }
        case WM_NCDESTROY:
            // The subclass is removed as the window is destroyed, so it does not outlive the
            // control.
            RemoveWindowSubclass(edit, &planBoxProcedure, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, w, l);
}

}  // namespace

void makePlanBox(HWND edit) {
    // A limit of 0 sets the largest text limit the control allows.
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(edit, &planBoxProcedure, 0, 0);
}

}  // namespace sscplan
