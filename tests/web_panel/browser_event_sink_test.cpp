/*
 * Tests BrowserEventSink by calling its IDispatch::Invoke with hand-built DISPPARAMS for
 * BeforeNavigate2 and NewWindow3, laid out as a browser lays them out. The sink is given the top
 * browser's IServiceProvider, a NavigationRule, and a callback that records URLs to open in the
 * panel. The rule's start-up flag is a fixture field, and its opener records the URLs handed to
 * the user's browser. Each case sets the flag, sends one event, and checks the Cancel left behind
 * plus both recorded lists. Other tests cover the one-shot program navigation, unreadable
 * arguments, unrelated events and interfaces, and whether the sink keeps a reference to the
 * browser.
 */
#include "app/win32/browser_event_sink.h"

#include <exdisp.h>
#include <exdispid.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "desktop/navigation_rule.h"
#include "platform/ports.h"

namespace sscplan {
namespace {

using Microsoft::WRL::ComPtr;

// Records every URL handed to the user's browser, in order.
class RecordingUrlOpener final : public UrlOpener {
  public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// A browser as the sink sees one: an object whose IDispatch pointer is not its IUnknown, as
// a real browser's need not be, so that only a comparison by COM identity tells it apart.
class FakeBrowser final : public IServiceProvider, public IDispatch {
  public:
    // IUnknown and IServiceProvider share one pointer and IDispatch has another, so comparing the
    // raw IDispatch* from an event against the IServiceProvider* the sink was given would never
    // match.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IServiceProvider)) {
            *out = static_cast<IServiceProvider*>(this);
        } else if (IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count never deletes the object, which lives in the fixture. It starts at 1 for the
    // fixture's own hold, so any reference the sink keeps shows up as a higher count.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Offers no services at all.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID, REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    IDispatch* dispatch() { return static_cast<IDispatch*>(this); }
    ULONG references = 1;
};

// A BSTR for the length of one event.
class Text {
  public:
    explicit Text(const std::wstring& text)
        : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Text() { SysFreeString(bstr_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR get() const { return bstr_; }

  private:
    BSTR bstr_;
};

// The result points at the caller's VARIANT, which must outlive the Invoke call.
VARIANT byRef(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

// The VARIANT borrows the BSTR, and Text still frees it, so this VARIANT must not be passed to
// VariantClear.
VARIANT ofText(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

// The sink's answer to one event: its result and the Cancel it left.
struct Answer {
    HRESULT result;
    VARIANT_BOOL cancel;
};

// BeforeNavigate2 with its arguments as the browser passes them: last first, every one but
// pDisp and Cancel a VARIANT by reference, Cancel a VARIANT_BOOL by reference.
Answer beforeNavigate(IDispatch& sink, IDispatch* browser, const std::wstring& url) {
    Text address(url), frameName(L""), headers(L"");
    VARIANT urlValue = ofText(address.get());
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = 0;
    VARIANT frameValue = ofText(frameName.get());
    VARIANT postData;
    VariantInit(&postData);
    VARIANT headerValue = ofText(headers.get());
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[7];
    for (VARIANT& a : args) VariantInit(&a);
    args[6].vt = VT_DISPATCH;
    args[6].pdispVal = browser;
    args[5] = byRef(&urlValue);
    args[4] = byRef(&flags);
    args[3] = byRef(&frameValue);
    args[2] = byRef(&postData);
    args[1] = byRef(&headerValue);
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &cancel;
    DISPPARAMS params{args, nullptr, 7, 0};
    const HRESULT result = sink.Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, LOCALE_USER_DEFAULT,
                                       DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    return {result, cancel};
}

// NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl), last first.
Answer newWindow(IDispatch& sink, const std::wstring& url) {
    // The context is the panel's own address; newBrowser gives the sink somewhere to write a
    // browser for the new window.
    Text address(url), context(L"http://127.0.0.1:19200/panel");
    IDispatch* newBrowser = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[5];
    for (VARIANT& a : args) VariantInit(&a);
    args[4].vt = VT_BYREF | VT_DISPATCH;
    args[4].ppdispVal = &newBrowser;
    args[3].vt = VT_BYREF | VT_BOOL;
    args[3].pboolVal = &cancel;
    args[2].vt = VT_I4;
    args[2].lVal = 0x6;  // NWMF_USERINITED | NWMF_FIRST
    args[1] = ofText(context.get());
    args[0] = ofText(address.get());
    DISPPARAMS params{args, nullptr, 5, 0};
    const HRESULT result = sink.Invoke(DISPID_NEWWINDOW3, IID_NULL, LOCALE_USER_DEFAULT,
                                       DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    return {result, cancel};
}

// kProgramNavigation is a top-level navigation preceded by expectProgramNavigation on the sink.
enum class Event { kTopNavigation, kFrameNavigation, kProgramNavigation, kNewWindow };

struct Case {
    const char* name;
    bool started;
    Event event;
    std::wstring url;
    bool cancelled;
    std::vector<std::string> opened;    // handed to the user's browser
    std::vector<std::wstring> inPanel;  // opened in the panel itself
};

class BrowserEventSinkTest : public testing::Test {
  protected:
    // Attach, unlike assignment, adds no reference, so the ComPtr adopts the new object's own
    // reference. `top` and `rule` are declared before `sink`, so they already exist here.
    BrowserEventSinkTest() {
        sink.Attach(
            new BrowserEventSink(static_cast<IServiceProvider*>(&top), rule,
                                 [this](const std::wstring& url) { inPanel.push_back(url); }));
    }

    Answer send(Event event, const std::wstring& url) {
        switch (event) {
            case Event::kTopNavigation:
                return beforeNavigate(*sink.Get(), top.dispatch(), url);
            case Event::kFrameNavigation:
                return beforeNavigate(*sink.Get(), frame.dispatch(), url);
            case Event::kProgramNavigation:
                sink->expectProgramNavigation();
                return beforeNavigate(*sink.Get(), top.dispatch(), url);
            case Event::kNewWindow:
                return newWindow(*sink.Get(), url);
        }
        // Keeps every path returning after a switch that covers each enumerator.
        return {E_FAIL, VARIANT_FALSE};
    }

    FakeBrowser top, frame;
    bool started = false;
    RecordingUrlOpener urls;
    // The lambda reads `started` on each call, so changing the field between cases changes the
    // rule's answer without rebuilding it.
    NavigationRule rule{[this] { return started; }, urls};
    std::vector<std::wstring> inPanel;
    ComPtr<BrowserEventSink> sink;
};

TEST_F(BrowserEventSinkTest, DecidesEveryNavigationAndNewWindowByTheRule) {
    const std::wstring page = L"http://127.0.0.1:19200/history?p=2";
    const std::vector<Case> cases = {
        {"before start-up the page goes where it likes",
         false,
         Event::kTopNavigation,
         page,
         false,
         {},
         {}},
        {"before start-up a frame loads", false, Event::kFrameNavigation, page, false, {}, {}},
        {"before start-up a new window opens in the panel",
         false,
         Event::kNewWindow,
         page,
         true,
         {},
         {page}},
        {"the program's own load", true, Event::kProgramNavigation, page, false, {}, {}},
        {"a frame the page loads after start-up",
         true,
         Event::kFrameNavigation,
         page,
         false,
         {},
         {}},
        {"a followed link leaves, percent-encoded as given",
         true,
         Event::kTopNavigation,
         L"https://example.test/a%20b?q=%E5%BC%80",
         true,
         {"https://example.test/a%20b?q=%E5%BC%80"},
         {}},
        {"a followed link in Chinese reaches the browser percent-encoded as UTF-8",
         true,
         Event::kTopNavigation,
         L"http://example.test/\u5f00\u5956",
         true,
         {"http://example.test/%E5%BC%80%E5%A5%96"},
         {}},
        {"a followed file address goes nowhere",
         true,
         Event::kTopNavigation,
         L"file:///C:/Windows/win.ini",
         true,
         {},
         {}},
        {"a new window after start-up leaves",
         true,
         Event::kNewWindow,
         page,
         true,
         {"http://127.0.0.1:19200/history?p=2"},
         {}},
        {"a new window of a script address goes nowhere",
         true,
         Event::kNewWindow,
         L"javascript:alert(1)",
         true,
         {},
         {}},
    };
    // The sink survives across cases, so the kProgramNavigation case must use up its own
    // expectation, or it would leak into the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started = c.started;
        urls.opened.clear();
        inPanel.clear();
        const Answer answer = send(c.event, c.url);
        EXPECT_EQ(answer.result, S_OK);
        EXPECT_EQ(answer.cancel, c.cancelled ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(urls.opened, c.opened);
        EXPECT_EQ(inPanel, c.inPanel);
    }
}

TEST_F(BrowserEventSinkTest, TheProgramsLoadIsOneTopNavigationNotAFramesOrTheNext) {
    started = true;
    const std::wstring own = L"http://127.0.0.1:19200/panel";
    sink->expectProgramNavigation();
    // A frame of the old page still loading does not use up the program's load.
    EXPECT_EQ(send(Event::kFrameNavigation, L"http://127.0.0.1:19200/ad").cancel, VARIANT_FALSE);
    // The first top navigation after expectProgramNavigation passes, and the identical second one
    // is cancelled and handed to the opener.
    EXPECT_EQ(send(Event::kTopNavigation, own).cancel, VARIANT_FALSE);
    EXPECT_EQ(send(Event::kTopNavigation, own).cancel, VARIANT_TRUE);
    EXPECT_EQ(urls.opened, std::vector<std::string>{"http://127.0.0.1:19200/panel"});
}

TEST_F(BrowserEventSinkTest, AProgramLoadThatNeverStartedLeavesTheRuleAsItWas) {
    started = true;
    sink->expectProgramNavigation();
    // Dropping the expectation makes the next top navigation follow the ordinary rule again.
    sink->dropProgramNavigation();
    EXPECT_EQ(send(Event::kTopNavigation, L"http://example.test/").cancel, VARIANT_TRUE);
    EXPECT_EQ(urls.opened, std::vector<std::string>{"http://example.test/"});
}

TEST_F(BrowserEventSinkTest, ArgumentsItCannotReadCancelTheNavigation) {
    // Before start-up too: what cannot be read is not let through.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[7];
    for (VARIANT& a : args) VariantInit(&a);
    args[6].vt = VT_DISPATCH;
    args[6].pdispVal = top.dispatch();
    // A VT_I4 where a by-reference URL belongs; the sink answers with a type mismatch and still
    // sets Cancel.
    args[5].vt = VT_I4;  // no address
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &cancel;
    DISPPARAMS params{args, nullptr, 7, 0};
    EXPECT_EQ(sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                           nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(cancel, VARIANT_TRUE);

    // Too few arguments: nothing is touched.
    DISPPARAMS few{args, nullptr, 3, 0};
    cancel = VARIANT_FALSE;
    // NewWindow3 needs five arguments; with three, it refuses before writing to anything, so
    // Cancel stays as it was.
    EXPECT_EQ(sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &few, nullptr, nullptr,
                           nullptr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_TRUE(urls.opened.empty());
    EXPECT_TRUE(inPanel.empty());
}

TEST_F(BrowserEventSinkTest, OtherEventsAndInterfacesAreLeftAlone) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Unhandled events report S_OK and change nothing.
    EXPECT_EQ(sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                           nullptr, nullptr),
              S_OK);
    ComPtr<IDispatch> events;
    // The sink answers to the DWebBrowserEvents2 event interface but refuses unrelated interfaces
    // such as IServiceProvider.
    EXPECT_EQ(sink->QueryInterface(DIID_DWebBrowserEvents2, &events), S_OK);
    ComPtr<IUnknown> other;
    EXPECT_EQ(sink->QueryInterface(IID_IServiceProvider, &other), E_NOINTERFACE);
    EXPECT_TRUE(urls.opened.empty());
}

TEST_F(BrowserEventSinkTest, HoldsNoReferenceToTheBrowserItListensTo) {
    // The browser holds its listener; a listener holding the browser would keep both alive.
    EXPECT_EQ(top.references, 1u);
    // The count is checked both before and after an event, so neither construction nor Invoke may
    // keep a reference.
    EXPECT_EQ(send(Event::kTopNavigation, L"http://example.test/").result, S_OK);
    EXPECT_EQ(top.references, 1u);
}

}  // namespace
}  // namespace sscplan
