/*
 * Receives the browser control's events through IDispatch::Invoke and turns two of them into
 * decisions of the panel's NavigationRule. BeforeNavigate2 is classed by which browser raised it
 * and by the one-shot flag set through expectProgramNavigation; it is cancelled unless the rule
 * says go. NewWindow3 is always cancelled, and its address goes to openInPanel when the rule lets
 * it. A wrong argument count or type gives DISP_E_TYPEMISMATCH. Where the cancel flag is readable,
 * an unreadable navigation is cancelled.
 */
#include "app/win32/browser_event_sink.h"

#include <exdisp.h>
#include <exdispid.h>

#include <optional>

#include "client/web_address.h"
#include "desktop/navigation_rule.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

// The browser hands its arguments last first: rgvarg[0] is the event's last parameter.
const VARIANT* argument(const DISPPARAMS& params, UINT count, UINT position) {
    if (params.cArgs != count || params.rgvarg == nullptr) return nullptr;
    // With 7 arguments, position 1 (URL) is rgvarg[5] and position 6 (Cancel) is rgvarg[0]; any
    // other count gives null.
    return &params.rgvarg[count - 1 - position];
}

// A VARIANT the browser passes by reference (VT_BYREF | VT_VARIANT) or, from another
// caller, directly.
const VARIANT* unwrapped(const VARIANT* value) {
    // Only one level is unwrapped; anything else is returned as it came.
    if (value != nullptr && value->vt == (VT_BYREF | VT_VARIANT)) return value->pvarVal;
    return value;
}

std::optional<std::wstring> text(const VARIANT* value) {
    value = unwrapped(value);
    if (value == nullptr) return std::nullopt;
    if (value->vt == VT_BSTR) {
        // A null BSTR counts as the empty string: a readable value, not a missing one.
        return value->bstrVal ? std::wstring(value->bstrVal, SysStringLen(value->bstrVal))
                              : std::wstring();
    }
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal != nullptr) {
        return *value->pbstrVal ? std::wstring(*value->pbstrVal, SysStringLen(*value->pbstrVal))
                                : std::wstring();
    }
    return std::nullopt;
}

VARIANT_BOOL* cancelFlag(const VARIANT* value) {
    // Only a by-reference VARIANT_BOOL can carry the answer back to the browser; any other type
    // gives null.
    return value != nullptr && value->vt == (VT_BYREF | VT_BOOL) ? value->pboolVal : nullptr;
}

IDispatch* browserOf(const VARIANT* value) {
    value = unwrapped(value);
    return value != nullptr && value->vt == VT_DISPATCH ? value->pdispVal : nullptr;
}

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel).
constexpr UINT kBeforeNavigateArguments = 7;
// NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl).
constexpr UINT kNewWindowArguments = 5;

}  // namespace

BrowserEventSink::BrowserEventSink(IUnknown* topBrowser, NavigationRule& rule,
                                   std::function<void(const std::wstring&)> openInPanel)
    : topBrowser_(nullptr), rule_(rule), openInPanel_(std::move(openInPanel)) {
    // An object's IUnknown is its COM identity. It is released at once, so the sink holds no
    // reference and keeps a raw pointer that is used only for comparison in isTopBrowser.
    if (topBrowser != nullptr && SUCCEEDED(topBrowser->QueryInterface(
                                     IID_IUnknown, reinterpret_cast<void**>(&topBrowser_)))) {
        topBrowser_->Release();
    }
}

HRESULT BrowserEventSink::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    // All three are answered with the IDispatch part, since the connection point may ask for the
    // events interface itself.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG BrowserEventSink::AddRef() { return ++references_; }

ULONG BrowserEventSink::Release() {
    const ULONG left = --references_;
    // The destructor is private, so the last Release is the only way a sink ends.
    if (left == 0) delete this;
    return left;
}

HRESULT BrowserEventSink::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT BrowserEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT BrowserEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT BrowserEventSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                 EXCEPINFO*, UINT*) {
    if (params == nullptr) return E_INVALIDARG;
    switch (member) {
        case DISPID_BEFORENAVIGATE2:
            return beforeNavigate(*params);
        case DISPID_NEWWINDOW3:
            return newWindow(*params);
        default:
            // Other events are acknowledged and ignored.
            return S_OK;
    }
}

HRESULT BrowserEventSink::beforeNavigate(const DISPPARAMS& params) {
    constexpr UINT n = kBeforeNavigateArguments;
    VARIANT_BOOL* cancel = cancelFlag(argument(params, n, 6));
    IDispatch* browser = browserOf(argument(params, n, 0));
    const auto url = text(argument(params, n, 1));
    // Without a cancel flag there is no way to answer, so the event is rejected and nothing is
    // written.
    if (cancel == nullptr) return DISP_E_TYPEMISMATCH;
    // What cannot be read cannot be decided: the panel stays where it is.
    if (browser == nullptr || !url) {
        *cancel = VARIANT_TRUE;
        return DISP_E_TYPEMISMATCH;
    }
    NavigationOrigin origin = NavigationOrigin::kFollowed;
    // A frame's navigation is kPageFrame even while the program expects its own load; the flag is
    // spent only by the top browser's next navigation.
    if (!isTopBrowser(browser)) {
        origin = NavigationOrigin::kPageFrame;
    } else if (programNavigationExpected_) {
        programNavigationExpected_ = false;
        origin = NavigationOrigin::kProgram;
    }
    const bool go =
        rule_.decide(encodedWebAddress(narrow(*url)), origin) == NavigationDecision::kGo;
    *cancel = go ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT BrowserEventSink::newWindow(const DISPPARAMS& params) {
    constexpr UINT n = kNewWindowArguments;
    VARIANT_BOOL* cancel = cancelFlag(argument(params, n, 1));
    const auto url = text(argument(params, n, 4));
    if (cancel == nullptr) return DISP_E_TYPEMISMATCH;
    // The panel never opens a window of its own.
    *cancel = VARIANT_TRUE;
    if (!url) return DISP_E_TYPEMISMATCH;
    if (rule_.decide(encodedWebAddress(narrow(*url)), NavigationOrigin::kNewWindow) ==
        NavigationDecision::kGo) {
        // In the panel this callback is OleWebPanel::open, so the address comes back through
        // beforeNavigate as a kProgram navigation of the top browser.
        openInPanel_(*url);
    }
    return S_OK;
}

bool BrowserEventSink::isTopBrowser(IDispatch* browser) const {
    IUnknown* identity = nullptr;
    // The browser is compared by its IUnknown identity, because the same browser can hand out
    // different IDispatch pointers. The reference from QueryInterface is released at once, since
    // only the pointer's value is compared.
    if (FAILED(browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) {
        return false;
    }
    identity->Release();
    return identity == topBrowser_;
}

}  // namespace sscplan
