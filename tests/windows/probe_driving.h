#pragma once

#include <windows.h>

#include <string>

// What the window probe does to another process's controls: the messages a user's mouse and
// keyboard would make the controls send. Every action that may open a modal loop in the
// other program (a button whose handler shows a message box) is posted, never sent, so the
// probe goes on while the box waits. Each returns an empty text, or why it could not act.

namespace sscplan::probe {

// A click on a push button (BM_CLICK); another kind of control gets the BN_CLICKED
// notice its parent would get.
std::string click(HWND control);

// The slider moved to `position` by the user: TBM_SETPOS, then the scroll notices the
// parent gets at the end of a drag.
std::string slide(HWND slider, int position);

// `text` typed into an edit box, then the box loses the focus (WM_KILLFOCUS, on which an
// edit box tells its parent EN_KILLFOCUS).
std::string type(HWND edit, const std::string& text);

// Item `index` chosen in a combo box: CB_SETCURSEL and the CBN_SELCHANGE notice.
std::string choose(HWND combo, int index);

// A close request (the title bar's close, Alt+F4): WM_CLOSE.
std::string requestClose(HWND window);

// The user logs off: WM_QUERYENDSESSION sent (`agreed` tells the answer), then, if the
// window agreed, WM_ENDSESSION posted with TRUE, as the system does.
std::string endSession(HWND window, bool& agreed);

// Root item `index` of a tree view ticked or unticked as the space key does it: the item
// selected, then the key posted (the tree's owner keeps the ticks).
std::string toggleTreeItem(HWND tree, int index);

// Button `buttonId` of a dialog pressed: its WM_COMMAND, as the button would send it.
std::string pressDialogButton(HWND dialog, int buttonId);

// The clipboard holds `text` alone.
std::string putOnClipboard(const std::string& text);

}  // namespace sscplan::probe
