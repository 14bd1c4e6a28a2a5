#pragma once

#include <windows.h>

#include <optional>

#include "desktop/window_layout.h"

namespace sscplan {

// How a label of the main window shows its text (sizes in layout pixels).
struct LabelLook {
    COLORREF color = RGB(0, 0, 0);
    int pixels = 12;
    bool bold = false;
    bool centred = false;
    std::optional<COLORREF> fill;  // none: the label is transparent
};

LabelLook labelLook(ControlId id);

// The red push buttons: hover and pressed colours, white text.
enum class ButtonState { kNormal, kHover, kPressed };
void drawRedButton(HDC dc, const RECT& area, const wchar_t* text, ButtonState state, HFONT font,
                   int dpi);

}  // namespace sscplan
