#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace sscplan {

class NavigationRule;

// The web panel's listener to its browser (DWebBrowserEvents2, connected through the
// browser's connection point): every navigation and new-window request the page makes is
// decided by the panel's NavigationRule. A refused navigation is cancelled; a new window is
// always cancelled, and when the rule lets it go the page opens in the panel itself.
class BrowserEventSink final : public IDispatch {
  public:
    // `topBrowser` tells the panel's own browser from its frames (compared by COM identity;
    // not held, since the browser holds the sink). `openInPanel` navigates the panel.
    BrowserEventSink(IUnknown* topBrowser, NavigationRule& rule,
                     std::function<void(const std::wstring&)> openInPanel);

    // The next navigation of the top browser is the program's own load; dropped when that
    // load could not be started.
    void expectProgramNavigation() { programNavigationExpected_ = true; }
    void dropProgramNavigation() { programNavigationExpected_ = false; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params,
                                     VARIANT*, EXCEPINFO*, UINT*) override;

  private:
    ~BrowserEventSink() = default;

    HRESULT beforeNavigate(const DISPPARAMS& params);
    HRESULT newWindow(const DISPPARAMS& params);
    bool isTopBrowser(IDispatch* browser) const;

    ULONG references_ = 1;
    IUnknown* topBrowser_;
    NavigationRule& rule_;
    std::function<void(const std::wstring&)> openInPanel_;
    bool programNavigationExpected_ = false;
};

}  // namespace sscplan
