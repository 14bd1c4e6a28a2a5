/*
 * Tests the Win32 loading window and two small Win32 ports on a live window. The window is shown
 * once with a caption, a picture and a line of text, and it tells the program's own close apart
 * from the user's: only the user's close runs the handler given at construction. The other tests
 * check which addresses count as web addresses and that the event pump leaves a quit request in
 * the queue.
 */
#include "app/win32/loading_window.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include "app/win32/ports.h"
#include "desktop/window_layout.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

// Reads at most 255 wide characters plus the terminator, which is enough for the captions compared
// here, and converts them to narrow text.
std::string textOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return narrow(text);
}

// The picture is decoded through COM (WIC), as in the program.
class Win32LoadingWindowTest : public ::testing::Test {
  protected:
    // Runs once for the suite, before any window is made on this thread; the result is not
    // checked.
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
};

TEST_F(Win32LoadingWindowTest, ShowsItsCaptionPictureAndTextOnce) {
    int userCloses = 0;
    Win32LoadingWindow loading("版本标题", [&userCloses] { ++userCloses; });
    ASSERT_TRUE(loading.show("正在连接服务器……"));
    // A second show on a window that is already up returns false and changes nothing.
    EXPECT_FALSE(loading.show("again"));
    const HWND window = loading.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(textOf(window), "版本标题");
    EXPECT_NE(GetDlgItem(window, static_cast<int>(ControlId::kLoadingPicture)), nullptr);
    EXPECT_EQ(textOf(GetDlgItem(window, static_cast<int>(ControlId::kLoadingText))),
              "正在连接服务器……");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_GT(client.right, 0);

    // The program's close does not count as the user's.
    EXPECT_TRUE(loading.close());
    EXPECT_FALSE(IsWindow(window));
    // Once the window is gone, close returns false. The count stays 0 because the program's close
    // never calls the handler.
    EXPECT_FALSE(loading.close());
    EXPECT_EQ(userCloses, 0);
}

TEST_F(Win32LoadingWindowTest, TheUsersCloseRunsItsHandler) {
    int userCloses = 0;
    Win32LoadingWindow loading("标题", [&userCloses] { ++userCloses; });
    ASSERT_TRUE(loading.show("正在获取网络数据,请稍后……"));
    // WM_SYSCOMMAND with SC_CLOSE is the user's close from the caption or system menu.
    // SendMessageW runs the window procedure before it returns, so the count can be checked at
    // once.
    SendMessageW(loading.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(userCloses, 1);
}

TEST(Win32PortsTest, OnlyHttpAndHttpsAddressesGoToTheBrowser) {
    const struct {
        const char* url;
        bool web;
    } cases[] = {
        {"http://example.test/a?b=%E4%B8%AD", true},
        {"HTTPS://example.test/", true},
        {"file:///C:/Windows/notepad.exe", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.test", false},
        {"http:", false},
        {"", false},
    };
    // Only the scheme decides, in any letter case, and a scheme with nothing after it ("http:") is
    // refused.
    for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.url), c.web) << c.url;
}

TEST(Win32PortsTest, TheEventPumpLeavesAQuitRequestForTheMessageLoop) {
    PostQuitMessage(7);
    Win32EventPump().runPending();
    MSG message;
    // runPending must not take WM_QUIT out of the queue. A filtered peek finds it still there with
    // exit code 7 in wParam.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
}  // namespace sscplan
