/*
 * Implements the client site that the browser control is embedded in. One object answers as
 * IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame and IDocHostUIHandler, with host_ as the
 * window for all of them. During in-place activation, GetWindowContext hands the control this same
 * object as its frame and the host's client area as its rectangle. Most other calls are accepted
 * with S_OK or declined with E_NOTIMPL, S_FALSE or a no-space error. The control therefore gets no
 * tool space, menus, external object, context menu or URL translation from the host.
 */
#include "app/win32/browser_site.h"

namespace sscplan {

HRESULT BrowserSite::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    // Each interface is returned through the base it belongs to, so the pointer handed out has the
    // vtable the caller asked for. IOleWindow and IOleInPlaceUIWindow come from the
    // IOleInPlaceSite and IOleInPlaceFrame bases that derive from them.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
        *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
        *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
        *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
        *out = static_cast<IDocHostUIHandler*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG BrowserSite::AddRef() { return ++references_; }

ULONG BrowserSite::Release() {
    const ULONG left = --references_;
    // The site deletes itself on the last release, so its lifetime follows the references that the
    // panel and the control hold.
    if (left == 0) delete this;
    return left;
}

HRESULT BrowserSite::SaveObject() { return E_NOTIMPL; }

HRESULT BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT BrowserSite::GetContainer(IOleContainer** container) {
    if (container != nullptr) *container = nullptr;
    // E_NOINTERFACE tells the control that there is no container to ask about other embedded
    // objects.
    return E_NOINTERFACE;
}

HRESULT BrowserSite::ShowObject() { return S_OK; }
HRESULT BrowserSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT BrowserSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT BrowserSite::GetWindow(HWND* window) {
    if (window == nullptr) return E_POINTER;
    *window = host_;
    return S_OK;
}

HRESULT BrowserSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT BrowserSite::CanInPlaceActivate() { return S_OK; }
HRESULT BrowserSite::OnInPlaceActivate() { return S_OK; }
HRESULT BrowserSite::OnUIActivate() { return S_OK; }

HRESULT BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                      RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
        info == nullptr) {
        return E_POINTER;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame is returned with a reference of its own, as COM requires of returned interfaces.
    AddRef();
    *document = nullptr;
    // Position and clip are both the host's client rectangle, with the origin at the host's
    // top-left.
    GetClientRect(host_, position);
    *clip = *position;
    info->cb = sizeof(OLEINPLACEFRAMEINFO);
    info->fMDIApp = FALSE;
    // The frame window reported is the top-level window that contains the host, not the host
    // itself.
    info->hwndFrame = GetAncestor(host_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT BrowserSite::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT BrowserSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT BrowserSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT BrowserSite::DiscardUndoState() { return E_NOTIMPL; }
HRESULT BrowserSite::DeactivateAndUndo() { return E_NOTIMPL; }
// The panel's place is the main window's to choose (setRect), not the page's.
HRESULT BrowserSite::OnPosRectChange(LPCRECT) { return S_OK; }

// No room for tool bars: the control keeps to the rectangle it was given.
HRESULT BrowserSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
HRESULT BrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
HRESULT BrowserSite::SetBorderSpace(LPCBORDERWIDTHS) { return OLE_E_INVALIDRECT; }
HRESULT BrowserSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }

HRESULT BrowserSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
HRESULT BrowserSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT BrowserSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT BrowserSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT BrowserSite::EnableModeless(BOOL) { return S_OK; }
// S_FALSE: the frame has no accelerators of its own, so the key goes on to the control.
HRESULT BrowserSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// S_OK: the host has shown its menu, which here is none.
HRESULT BrowserSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_OK; }

HRESULT BrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (info == nullptr) return E_POINTER;
    info->cbSize = sizeof(DOCHOSTUIINFO);
    // No 3D border and no help menu; THEME draws controls in the system theme, and DPI_AWARE lets
    // the page scale with the DPI.
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DISABLE_HELP_MENU |
                    DOCHOSTUIFLAG_THEME | DOCHOSTUIFLAG_DPI_AWARE;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

// S_FALSE: the browser keeps its own (empty) tool bars and menus.
HRESULT BrowserSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                            IOleInPlaceUIWindow*) {
    return S_FALSE;
}

HRESULT BrowserSite::HideUI() { return S_OK; }
HRESULT BrowserSite::UpdateUI() { return S_OK; }
HRESULT BrowserSite::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT BrowserSite::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT BrowserSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
HRESULT BrowserSite::TranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }

HRESULT BrowserSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key != nullptr) *key = nullptr;
    // S_FALSE with no key: the control keeps its default settings.
    return S_FALSE;
}

HRESULT BrowserSite::GetDropTarget(IDropTarget*, IDropTarget** target) {
    if (target != nullptr) *target = nullptr;
    // No replacement drop target is given, so the control keeps its own.
    return E_NOTIMPL;
}

HRESULT BrowserSite::GetExternal(IDispatch** external) {
    if (external != nullptr) *external = nullptr;
    // No external object is offered to the page's script.
    return S_FALSE;
}

HRESULT BrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
    if (translated != nullptr) *translated = nullptr;
    // S_FALSE leaves each URL as the control gave it.
    return S_FALSE;
}

HRESULT BrowserSite::FilterDataObject(IDataObject*, IDataObject** filtered) {
    if (filtered != nullptr) *filtered = nullptr;
    // The control's data objects go unfiltered.
    return S_FALSE;
}

}  // namespace sscplan
