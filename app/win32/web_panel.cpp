#include "app/win32/web_panel.h"

#include <ole2.h>

#include "app/win32/browser_control.h"

namespace sscplan {
namespace {

// The HTML engine's document: the browser control shows nothing without it. A system
// without the engine still creates the browser object itself, so the panel makes a blank
// document first. Under Wine that fails at once, with no dialog, both where its HTML
// engine is switched off (mshtml disabled) and where the engine's add-on is missing (as
// Debian ships it: "Could not find Wine Gecko"); asking for the class alone would pass there.
constexpr CLSID kHtmlDocument = {
    0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

}  // namespace

bool htmlEngineAvailable() {
    // S_FALSE too: OLE was started on this thread before, and each start has its end.
    if (FAILED(OleInitialize(nullptr))) return false;
    IUnknown* document = nullptr;
    const bool made =
        SUCCEEDED(CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&document)));
    if (document != nullptr) document->Release();
    OleUninitialize();
    return made;
}

std::unique_ptr<Win32WebPanel> Win32WebPanel::create(HWND parent, int controlId, const RECT& rect,
                                                     NavigationRule& rule) {
    if (!htmlEngineAvailable()) return nullptr;
    return embedBrowserControl(parent, controlId, rect, rule);
}

}  // namespace sscplan
