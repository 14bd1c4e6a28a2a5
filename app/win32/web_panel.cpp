#include "app/win32/web_panel.h"

#include <ole2.h>

#include "app/win32/browser_control.h"

namespace sscplan {
namespace {

// The HTML engine's document: the browser control shows nothing without it. A system
// without the engine (Wine without its HTML add-on, a Windows with the engine removed)
// still creates the browser object itself, so the panel asks for the document's class.
constexpr CLSID kHtmlDocument = {
    0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

}  // namespace

bool htmlEngineAvailable() {
    // S_FALSE too: OLE was started on this thread before, and each start has its end.
    if (FAILED(OleInitialize(nullptr))) return false;
    IClassFactory* factory = nullptr;
    const bool found =
        SUCCEEDED(CoGetClassObject(kHtmlDocument, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
    if (factory != nullptr) factory->Release();
    OleUninitialize();
    return found;
}

std::unique_ptr<Win32WebPanel> Win32WebPanel::create(HWND parent, int controlId, const RECT& rect,
                                                     NavigationRule& rule) {
    if (!htmlEngineAvailable()) return nullptr;
    return embedBrowserControl(parent, controlId, rect, rule);
}

}  // namespace sscplan
