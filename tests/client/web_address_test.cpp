/*
 * Checks isWebPageAddress, which decides whether an address may be loaded, and encodedWebAddress,
 * which percent-encodes what an address needs. The table admits only http or https, in any letter
 * case, followed by "//" and a non-empty host. A leading space, a wrong scheme or a missing host
 * is refused. Spaces, tabs, quotes, angle brackets, DEL and raw non-ASCII characters are refused
 * until they are percent-encoded.
 */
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
        // Percent-encoded, as an engine gives them; the same addresses decoded are none.
        {"http://127.0.0.1:9/a%20b?q=%E4%B8%AD#%20", true},
        {"http://127.0.0.1:9/a b", false},
        {"http://127.0.0.1:9/?q=中", false},
        {"http://127.0.0.1:9/a\tb", false},
        {"http://127.0.0.1:9/\"onclick", false},
        {"http://127.0.0.1:9/<x>", false},
        {"http://127.0.0.1:9/a\x7f", false},
    };
    // The address is streamed on failure to name the failing case.
    for (const Case& c : cases) EXPECT_EQ(isWebPageAddress(c.address), c.loaded) << c.address;
}

// Existing "%" escapes are left as they are, while spaces, tabs, brackets and non-ASCII bytes are
// encoded, so "a b\t<x>" becomes "a%20b%09%3Cx%3E". A file address is encoded too, but not
// admitted.
TEST(WebPageAddress, EncodingLeavesALoadableAddressAndOnlyWhatItMustEncode) {
    struct Case {
        const char* given;
        const char* encoded;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9/a%20b?q=%E4%B8%AD#x", "http://127.0.0.1:9/a%20b?q=%E4%B8%AD#x"},
        {"http://example.test/开奖", "http://example.test/%E5%BC%80%E5%A5%96"},
        {"http://127.0.0.1:9/a b\t<x>", "http://127.0.0.1:9/a%20b%09%3Cx%3E"},
        {"file:///C:/a b", "file:///C:/a%20b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodedWebAddress(c.given), c.encoded) << c.given;
        // Ties the two functions together: an encoded address passes exactly when its expected
        // form starts with 'h', so every http case passes and the file case still fails.
        EXPECT_EQ(isWebPageAddress(encodedWebAddress(c.given)), c.encoded[0] == 'h') << c.given;
    }
}

}  // namespace
}  // namespace sscplan
