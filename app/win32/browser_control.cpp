/*
 * Embeds the OLE web browser control in a child host window and drives it for the web panel.
 * embedBrowserControl builds an OleWebPanel and keeps it only when start completes every step.
 * Those steps are: starting OLE, creating the control, the host window, the client site, in-place
 * activation, silent mode and connecting the event sink. Both navigate and the sink's new-window
 * path end in open, which marks the next top-level navigation as the program's own before calling
 * Navigate2. The destructor releases, in reverse, whatever start obtained.
 */
#include "app/win32/browser_control.h"

#include <exdisp.h>
#include <ocidl.h>
#include <ole2.h>
#include <wrl/client.h>

#include "app/win32/browser_event_sink.h"
#include "app/win32/browser_site.h"
#include "client/web_address.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kHostClass[] = L"SscplanWebPanelHost";

HWND createHost(HWND parent, int controlId, const RECT& rect) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW hostClass{};
    hostClass.cbSize = sizeof(hostClass);
    // The host only holds the control, so the default window procedure serves it.
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = instance;
    hostClass.lpszClassName = kHostClass;
    // A second panel finds the class already registered, and that counts as success.
    if (!RegisterClassExW(&hostClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    // WS_CLIPCHILDREN keeps the host from painting over the control's own window.
    return CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left,
                           rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance,
                           nullptr);
}

// The browser control in place in a window of its own, listening to its browser until it
// is destroyed. Whichever step of start() fails, the destructor undoes what came before.
class OleWebPanel final : public Win32WebPanel {
  public:
    OleWebPanel() = default;
    OleWebPanel(const OleWebPanel&) = delete;
    OleWebPanel& operator=(const OleWebPanel&) = delete;
    ~OleWebPanel() override;

    bool start(HWND parent, int controlId, const RECT& rect, NavigationRule& rule);
    void navigate(const std::string& url) override;
    void setRect(const RECT& rect) override;

  private:
    void open(const std::wstring& url);
    RECT clientArea() const;

    bool oleStarted_ = false;
    HWND host_ = nullptr;
    ComPtr<BrowserSite> site_;
    ComPtr<IOleObject> object_;
    ComPtr<IOleInPlaceObject> inPlace_;
    ComPtr<IWebBrowser2> browser_;
    ComPtr<BrowserEventSink> sink_;
    ComPtr<IConnectionPoint> events_;
    DWORD eventsCookie_ = 0;
};

OleWebPanel::~OleWebPanel() {
    // The sink is disconnected first, so no further events reach the rule or this panel's open
    // while the control shuts down.
    if (events_ && eventsCookie_ != 0) events_->Unadvise(eventsCookie_);
    if (browser_) browser_->Stop();
    if (inPlace_) inPlace_->InPlaceDeactivate();
    if (object_) {
        // The control is closed and then detached from its site before the references and its host
        // window are let go.
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    events_.Reset();
    sink_.Reset();
    browser_.Reset();
    inPlace_.Reset();
    object_.Reset();
    site_.Reset();
    if (host_ != nullptr) DestroyWindow(host_);
    // Only a successful OleInitialize is balanced, as recorded in oleStarted_.
    if (oleStarted_) OleUninitialize();
}

bool OleWebPanel::start(HWND parent, int controlId, const RECT& rect, NavigationRule& rule) {
    // S_FALSE too: OLE was started on this thread before, and each start has its end.
    oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
    if (!oleStarted_) return false;
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&object_)))) {
        return false;
    }
    host_ = createHost(parent, controlId, rect);
    if (host_ == nullptr) return false;
    // Attach takes over the reference that comes with the new object, without adding one.
    site_.Attach(new BrowserSite(host_));
    if (FAILED(object_->SetClientSite(static_cast<IOleClientSite*>(site_.Get())))) return false;
    // The in-place rectangle is the host's client area, with its origin at the host's top-left;
    // `rect` is in the parent's coordinates.
    RECT area = clientArea();
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                               static_cast<IOleClientSite*>(site_.Get()), 0, host_, &area)) ||
        FAILED(object_.As(&inPlace_)) || FAILED(object_.As(&browser_))) {
        return false;
    }
    // Script errors and the like stay out of sight: the panel never shows a dialog.
    browser_->put_Silent(VARIANT_TRUE);

    // The sink gets the browser, to tell top-level navigations from frame navigations, and a
    // callback that opens allowed new-window addresses here. That callback captures `this`, which
    // stays valid because the destructor unadvises first.
    sink_.Attach(
        new BrowserEventSink(browser_.Get(), rule, [this](const std::wstring& url) { open(url); }));
    ComPtr<IConnectionPointContainer> points;
    // Without its listener the panel would follow the page anywhere: no panel then.
    return SUCCEEDED(object_.As(&points)) &&
           SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)) &&
           SUCCEEDED(events_->Advise(static_cast<IDispatch*>(sink_.Get()), &eventsCookie_));
}

void OleWebPanel::navigate(const std::string& url) {
    // Addresses that fail isWebPageAddress are ignored, and the panel keeps its page.
    if (isWebPageAddress(url)) open(widen(url));
}

void OleWebPanel::open(const std::wstring& url) {
    VARIANT address;
    VariantInit(&address);
    address.vt = VT_BSTR;
    // The BSTR is built with an explicit length, so the whole of `url` is copied even if it holds
    // a zero character.
    address.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    if (address.bstrVal == nullptr) return;
    VARIANT none;
    VariantInit(&none);
    // The flag is marked before Navigate2, so the BeforeNavigate2 that follows is classed as
    // kProgram. It is cleared when the call fails, so a later page navigation is not taken for the
    // program's own.
    sink_->expectProgramNavigation();
    if (FAILED(browser_->Navigate2(&address, &none, &none, &none, &none))) {
        sink_->dropProgramNavigation();
    }
    // Frees the BSTR; `none` holds nothing to free.
    VariantClear(&address);
}

void OleWebPanel::setRect(const RECT& rect) {
    // The host moves in its parent's coordinates, and the control then fills the host's resized
    // client area.
    MoveWindow(host_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    const RECT area = clientArea();
    inPlace_->SetObjectRects(&area, &area);
}

RECT OleWebPanel::clientArea() const {
    RECT area{};
    GetClientRect(host_, &area);
    return area;
}

}  // namespace

std::unique_ptr<Win32WebPanel> embedBrowserControl(HWND parent, int controlId, const RECT& rect,
                                                   NavigationRule& rule) {
    auto panel = std::make_unique<OleWebPanel>();
    // A failed start destroys the half-built panel here, and its destructor undoes the steps that
    // succeeded.
    if (!panel->start(parent, controlId, rect, rule)) return nullptr;
    return panel;
}

}  // namespace sscplan
