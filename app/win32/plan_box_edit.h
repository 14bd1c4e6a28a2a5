#pragma once

#include <windows.h>

namespace sscplan {

// Makes a multi-line EDIT the plan box: typing, pasting, deleting, undoing and input-method
// text never change it; selecting and copying work, cutting only copies; no context menu.
// The program writes it with WM_SETTEXT.
void makePlanBox(HWND edit);

}  // namespace sscplan
