#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

namespace sscplan {

// The UI font's face: Microsoft YaHei UI where the system has it, SimSun otherwise.
const std::wstring& uiFontFace();

// The fonts of one window, made once for each size, weight and DPI, released with it.
class FontCache {
  public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();

    // `pixelSize` in layout pixels (at 96 DPI).
    HFONT font(int pixelSize, bool bold, int dpi);

  private:
    std::map<std::tuple<int, bool, int>, HFONT> fonts_;
};

// The toolkit's default text size, in layout pixels (9 points).
inline constexpr int kDefaultFontPixels = 12;

}  // namespace sscplan
