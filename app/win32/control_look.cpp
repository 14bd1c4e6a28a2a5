/*
 * Gives each main-window label its look by control ID and paints the red push buttons: a rounded
 * rectangle in the state's colour, then the caption centred on one line in white.
 */
#include "app/win32/control_look.h"

#include "app/win32/dpi.h"
#include "app/win32/ui_font.h"

namespace sscplan {
namespace {

const COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

// The five digit labels are matched as a range of IDs, so kDigit1 to kDigit5 must stay consecutive
// in ControlId; any ID not listed gets LabelLook's defaults: black, 12 pixels, regular,
// left-aligned, transparent.
LabelLook labelLook(ControlId id) {
    const int n = static_cast<int>(id);
    if (n >= static_cast<int>(ControlId::kDigit1) && n <= static_cast<int>(ControlId::kDigit5)) {
        return {kWhite, 20, true, true, std::nullopt};
    }
    switch (id) {
        case ControlId::kTitle:
            return {kWhite, 15, true, false, std::nullopt};
        case ControlId::kLiveCaption:
        case ControlId::kHistoryCaption:
            return {kWhite, 17, true, true, std::nullopt};
        case ControlId::kPeriod:
            return {RGB(0x7d, 0x0b, 0x12), kDefaultFontPixels, true, false, std::nullopt};
        case ControlId::kCountdown:
            return {RGB(0xc8, 0x16, 0x1d), 18, true, true, std::nullopt};
        case ControlId::kHistoryHeader:
            return {RGB(0x5a, 0x3b, 0x1a), kDefaultFontPixels, false, false, RGB(0xf6, 0xe7, 0xd2)};
        default:
            return {};
    }
}

void drawRedButton(HDC dc, const RECT& area, const wchar_t* text, ButtonState state, HFONT font,
                   int dpi) {
    COLORREF fill = RGB(0xc8, 0x16, 0x1d);
    if (state == ButtonState::kHover) fill = RGB(0xe0, 0x26, 0x2e);
    if (state == ButtonState::kPressed) fill = RGB(0x8f, 0x0e, 0x14);
    HBRUSH brush = CreateSolidBrush(fill);
    // The pen has the fill's colour, so the outline does not show as a separate edge.
    HPEN pen = CreatePen(PS_SOLID, 1, fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // RoundRect takes the corner ellipse's width and height, so this is a diameter; at 144 DPI the
    // 6 layout pixels become 9 device pixels.
    const int round = scaled(6, dpi);  // a 3-pixel radius
    RoundRect(dc, area.left, area.top, area.right, area.bottom, round, round);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);

    RECT textArea = area;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kWhite);
    HGDIOBJ oldFont = SelectObject(dc, font);
    DrawTextW(dc, text, -1, &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

}  // namespace sscplan
