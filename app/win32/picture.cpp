/*
 * Loads a PNG from the running module's resources, decodes it with WIC into a top-down 32-bit
 * premultiplied BGRA DIB section, and alpha-blends all or part of it onto a device context.
 * decodePng does the decoding and Picture owns the resulting bitmap, deleting it when destroyed.
 * On any failure the bitmap stays null and size_ stays zero, so draw and drawPart then do nothing.
 */
#include "app/win32/picture.h"

#include <wincodec.h>

namespace sscplan {
namespace {

// Minimal owner of one COM interface pointer: out() hands its slot to a creating call and the
// destructor releases it, so every early return in decodePng frees whatever was made so far.
template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

  private:
    T* p_ = nullptr;
};

HBITMAP decodePng(const void* bytes, DWORD length, SIZE& size) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // Any failed step returns nullptr. COM must already be initialised on the calling thread,
    // otherwise CoCreateInstance fails here. Premultiplied BGRA is chosen because the AC_SRC_ALPHA
    // blend in drawPart expects premultiplied pixels.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(factory.out()))) ||
        FAILED(factory->CreateStream(stream.out())) ||
        FAILED(
            stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), length)) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) ||
        FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return nullptr;
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return nullptr;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC's rows come
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap) return nullptr;
    // Rows of 32-bit pixels need no padding: a 100 by 50 picture has a 400-byte stride and a
    // 20000-byte buffer, matching the DIB section's layout.
    const UINT stride = width * 4;
    if (FAILED(
            converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    // The size is written only on success, so a failed decode leaves the caller's size untouched.
    size = SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};
    return bitmap;
}

}  // namespace

Picture::Picture(int resourceId) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10));
    if (!found) return;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return;
    bitmap_ = decodePng(bytes, SizeofResource(module, found), size_);
}

Picture::~Picture() {
    if (bitmap_) DeleteObject(bitmap_);
}

void Picture::draw(HDC dc, const RECT& target) const {
    drawPart(dc, target, RECT{0, 0, size_.cx, size_.cy});
}

void Picture::drawPart(HDC dc, const RECT& target, const RECT& source) const {
    if (!bitmap_) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap_);
    // A constant alpha of 255 leaves the per-pixel alpha as the only source of transparency.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    SetStretchBltMode(dc, HALFTONE);
    GdiAlphaBlend(dc, target.left, target.top, target.right - target.left,
                  target.bottom - target.top, memory, source.left, source.top,
                  source.right - source.left, source.bottom - source.top, blend);
    // The previous object goes back into the memory DC before the DC is deleted, so bitmap_ is not
    // left selected and can still be drawn again or deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

}  // namespace sscplan
