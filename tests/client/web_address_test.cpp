#include "client/web_address.h"

#include <gtest/gtest.h>

namespace sscplan {
namespace {

TEST(WebPageAddress, OnlyHttpAndHttpsWithAHostAreLoaded) {
    struct Case {
        const char* address;
        bool loaded;
    };
    const Case cases[] = {
        {"http://127.0.0.1:19200/panel", true},
        {"https://ssc.example.org/panel", true},
        {"HTTPS://ssc.example.org/panel", true},
        {"http://[::1]:19300/", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"FILE:///home/user/.ssh/id_rsa", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"javascript:alert(1)", false},
        {"qrc:/images/logo.png", false},
        {"ftp://ssc.example.org/panel", false},
        {"about:blank", false},
        {"http:", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"https:/ssc.example.org/panel", false},
        {" http://ssc.example.org/panel", false},
        {"httpx://ssc.example.org/panel", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWebPageAddress(c.address), c.loaded) << c.address;
}

}  // namespace
}  // namespace sscplan
