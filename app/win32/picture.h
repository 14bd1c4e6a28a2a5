#pragma once

#include <windows.h>

namespace sscplan {

// A picture from the program's resources (a PNG), decoded once into premultiplied 32-bit
// pixels. Empty when the resource is missing or cannot be decoded: nothing is drawn then.
class Picture {
  public:
    Picture() = default;
    explicit Picture(int resourceId);
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture();

    bool empty() const { return bitmap_ == nullptr; }
    SIZE size() const { return size_; }
    // The whole picture into `target`, scaled to it, blended over what is there.
    void draw(HDC dc, const RECT& target) const;
    // The part of the picture at `source` (picture pixels) into `target`, scaled to it.
    void drawPart(HDC dc, const RECT& target, const RECT& source) const;

  private:
    HBITMAP bitmap_ = nullptr;
    SIZE size_{};
};

}  // namespace sscplan
