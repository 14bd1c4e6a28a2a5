/*
 * Chooses the UI font face once per process and keeps each window's GDI fonts, keyed by pixel
 * size, weight and DPI, so that each combination is created once and deleted with the cache.
 */
#include "app/win32/ui_font.h"

#include "app/win32/dpi.h"

namespace sscplan {
namespace {

bool fontExists(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            // Returning 0 stops the enumeration at the first family found; the callback being
            // reached at all is what marks the face present.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

const std::wstring& uiFontFace() {
    static const std::wstring face =
        fontExists(L"Microsoft YaHei UI") ? L"Microsoft YaHei UI" : L"SimSun";
    return face;
}

FontCache::~FontCache() {
    for (const auto& [key, font] : fonts_) DeleteObject(font);
}

HFONT FontCache::font(int pixelSize, bool bold, int dpi) {
    const auto key = std::make_tuple(pixelSize, bold, dpi);
    if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    LOGFONTW spec{};
    // A negative height asks GDI to match the character height rather than the cell height.
    spec.lfHeight = -scaled(pixelSize, dpi);
    spec.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    spec.lfCharSet = DEFAULT_CHARSET;
    spec.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(spec.lfFaceName, uiFontFace().c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&spec);
    fonts_.emplace(key, font);
    return font;
}

}  // namespace sscplan
