#include "app/win32/web_panel.h"

#include "app/win32/browser_control.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <ole2.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "desktop/navigation_rule.h"
#include "platform/ports.h"
#include "tests/support/raw_http_server.h"

namespace sscplan {
namespace {

constexpr int kPanelId = 4711;
constexpr wchar_t kParentClass[] = L"SscplanWebPanelTestParent";

class NoUrls final : public UrlOpener {
  public:
    void open(const std::string& url) override { ADD_FAILURE() << "opened " << url; }
};

// Ends the test program when the panel hangs (a dialog waiting for a click, a wait on the
// network): a guard against hanging forever, not a measure of time.
class HangGuard {
  public:
    HangGuard()
        : watcher_([this] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::minutes(2), [this] { return finished_; })) {
                  std::fputs("the web panel hung\n", stderr);
                  std::fflush(stderr);
                  TerminateProcess(GetCurrentProcess(), 3);
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watcher_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watcher_;
};

BOOL CALLBACK countWindow(HWND window, LPARAM count) {
    if (IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK countAnyWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK firstWindow(HWND window, LPARAM found) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The browser's own window inside the panel's host window.
HWND browserWindowIn(HWND host) {
    HWND found = nullptr;
    EnumChildWindows(host, firstWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

using Size = std::array<LONG, 2>;
using Place = std::array<LONG, 4>;

Size clientSize(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    return {area.right - area.left, area.bottom - area.top};
}

Place corners(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

Place placeInParent(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return corners(place);
}

int childWindows(HWND parent) {
    int count = 0;
    EnumChildWindows(parent, countAnyWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

int visibleThreadWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// No window of a panel left in `parent`, and OLE ended as often as it was started: the
// thread is free for another apartment.
void expectNothingLeftIn(HWND parent) {
    EXPECT_EQ(childWindows(parent), 0);
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(apartment, S_OK);
    if (SUCCEEDED(apartment)) CoUninitialize();
}

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class WebPanelTest : public ::testing::Test {
  protected:
    WebPanelTest() {
        WNDCLASSEXW parentClass{};
        parentClass.cbSize = sizeof(parentClass);
        parentClass.lpfnWndProc = DefWindowProcW;
        parentClass.hInstance = GetModuleHandleW(nullptr);
        parentClass.lpszClassName = kParentClass;
        RegisterClassExW(&parentClass);
        parent = CreateWindowExW(0, kParentClass, L"main", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~WebPanelTest() override { DestroyWindow(parent); }

    HWND parent = nullptr;
    bool started = false;
    NoUrls urls;
    NavigationRule rule{[this] { return started; }, urls};
};

TEST_F(WebPanelTest, WithoutTheHtmlEngineThereIsNoPanelAndNothingLeftBehind) {
    // Wine here has no HTML engine: the test session switches it off, and Debian's Wine has
    // none to load anyway (run by hand without the switch, this test passes the same).
    if (underWine()) {
        ASSERT_FALSE(htmlEngineAvailable());
    }
    if (htmlEngineAvailable()) GTEST_SKIP() << "this system has the HTML engine";
    ASSERT_NE(parent, nullptr);
    const int visibleBefore = visibleThreadWindows();
    HangGuard guard;
    // Twice: the second attempt meets what the first may have left (the host's window
    // class, OLE started on the thread) and must end the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(Win32WebPanel::create(parent, kPanelId, RECT{10, 20, 269, 420}, rule), nullptr);
        EXPECT_EQ(GetDlgItem(parent, kPanelId), nullptr);
        expectNothingLeftIn(parent);
        // No dialog: no window of this thread came up.
        EXPECT_EQ(visibleThreadWindows(), visibleBefore);
    }
}

// The control hosted in place, whatever the engine: Wine's own browser object takes the
// panel's sites and makes its window inside the host even with no HTML engine to show.
TEST_F(WebPanelTest, TheBrowserControlLivesInPlaceInItsHostAndFollowsItsRect) {
    ASSERT_NE(parent, nullptr);
    HangGuard guard;
    const RECT first{10, 20, 269, 420};
    auto panel = embedBrowserControl(parent, kPanelId, first, rule);
    ASSERT_NE(panel, nullptr);
    const HWND host = GetDlgItem(parent, kPanelId);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(placeInParent(host), corners(first));
    const HWND browser = browserWindowIn(host);
    ASSERT_NE(browser, nullptr) << "the browser made no window in the host";
    EXPECT_EQ(clientSize(browser), clientSize(host));

    const RECT moved{30, 40, 330, 640};
    panel->setRect(moved);
    EXPECT_EQ(placeInParent(host), corners(moved));
    EXPECT_EQ(clientSize(browser), (Size{300, 600}));

    panel.reset();
    expectNothingLeftIn(parent);
}

// The program's own load after start-up goes through the panel's listener to the network,
// where a followed navigation would have been refused and handed out (NoUrls fails then);
// an address that is no web page never leaves. Wine's browser fetches the page before it
// finds no engine to show it in.
TEST_F(WebPanelTest, TheProgramsOwnLoadGoesOutAfterStartUpAndOnlyForAWebPage) {
    ASSERT_NE(parent, nullptr);
    HangGuard guard;
    testing::RawHttpServer server(
        [](const std::string&) { return testing::RawHttpServer::response("204 No Content", ""); });
    auto panel = embedBrowserControl(parent, kPanelId, RECT{0, 0, 259, 400}, rule);
    ASSERT_NE(panel, nullptr);
    started = true;
    panel->navigate("ftp://127.0.0.1:" + std::to_string(server.port()) + "/not-a-page");
    panel->navigate(server.url("/panel?from=program"));
    // A bounded wait for the request, answering the window's messages meanwhile.
    for (int turn = 0; turn < 3000 && server.requests().empty(); ++turn) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /panel?from=program HTTP/1.1\r\n", 0), 0u) << requests[0];
}

}  // namespace
}  // namespace sscplan
