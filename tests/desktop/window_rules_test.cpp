// The web panel's navigation rule and the plan box's character filter, which both front
// ends apply to their own controls.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/navigation_rule.h"
#include "desktop/plan_box_input.h"
#include "tests/fakes/recording_ports.h"

namespace sscplan {
namespace {

using Origin = NavigationOrigin;
using Decision = NavigationDecision;

// One expected outcome: for an origin and whether start-up has finished, the decision decide must
// return and whether the url must reach the browser opener unchanged.
struct NavigationCase {
    Origin origin;
    bool startupDone;
    const char* url;
    Decision decision;
    bool reachesBrowser;
};

// Readable origin for the scoped trace; the trailing return covers values outside the four
// enumerators.
std::string originName(Origin origin) {
    switch (origin) {
        case Origin::kProgram:
            return "program";
        case Origin::kPageFrame:
            return "frame";
        case Origin::kFollowed:
            return "followed";
        case Origin::kNewWindow:
            return "new window";
    }
    return "?";
}

// Builds the whole table first, then runs each case with a fresh RecordingUrlOpener and rule, so
// one case's opened list cannot leak into the next.
TEST(NavigationRule, FreeUntilStartupThenOnlyWebAddressesLeaveForTheBrowser) {
    const char* const http = "http://127.0.0.1:9/a";
    // Upper-case scheme with a query: still taken as a web address and passed on exactly as
    // written.
    const char* const https = "HTTPS://example.invalid/x?q=1";
    // Percent-encoded text is handed over byte for byte and is not decoded first.
    const char* const encoded = "http://127.0.0.1:9/a%20b?q=%E4%B8%AD";
    const char* const file = "file:///etc/passwd";
    const char* const script = "javascript:alert(1)";
    // The same address with a literal space: refused and never opened, unlike its encoded form.
    const char* const decodedSpace = "http://127.0.0.1:9/a b";
    std::vector<NavigationCase> cases;
    // Before start-up is done every navigation goes and nothing reaches the browser.
    for (Origin origin :
         {Origin::kProgram, Origin::kPageFrame, Origin::kFollowed, Origin::kNewWindow}) {
        for (const char* url : {http, https, encoded, file, script}) {
            cases.push_back({origin, false, url, Decision::kGo, false});
        }
    }
    // Afterwards the program's own load and the page's frames still go.
    for (Origin origin : {Origin::kProgram, Origin::kPageFrame}) {
        for (const char* url : {http, https, file, script}) {
            cases.push_back({origin, true, url, Decision::kGo, false});
        }
    }
    // What the user follows or opens is refused; web addresses go to the browser as given.
    for (Origin origin : {Origin::kFollowed, Origin::kNewWindow}) {
        cases.push_back({origin, true, http, Decision::kRefuse, true});
        cases.push_back({origin, true, https, Decision::kRefuse, true});
        cases.push_back({origin, true, encoded, Decision::kRefuse, true});
        // Other schemes, an empty string and a scheme with no host are all refused without
        // reaching the browser.
        for (const char* url : {file, script, decodedSpace, "ftp://127.0.0.1/", "", "http://",
                                "mailto:a@b.invalid", "about:blank"}) {
            cases.push_back({origin, true, url, Decision::kRefuse, false});
        }
    }

    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(originName(c.origin) + (c.startupDone ? " after " : " before ") + c.url);
        testing::RecordingUrlOpener browser;
        // Start-up state comes from a callable rather than a stored bool, so the rule sees the
        // value current at each decide.
        NavigationRule rule([&] { return c.startupDone; }, browser);
        EXPECT_EQ(rule.decide(c.url, c.origin), c.decision);
        const std::vector<std::string> expected =
            c.reachesBrowser ? std::vector<std::string>{c.url} : std::vector<std::string>{};
        EXPECT_EQ(browser.opened, expected);
    }
}

// One rule object changes its answer once the flag flips, so the flag is read per call and not
// captured at construction.
TEST(NavigationRule, AsksWhetherStartupIsDoneAtEachNavigation) {
    testing::RecordingUrlOpener browser;
    bool done = false;
    NavigationRule rule([&] { return done; }, browser);
    EXPECT_EQ(rule.decide("http://127.0.0.1:9/a", Origin::kFollowed), Decision::kGo);
    done = true;
    EXPECT_EQ(rule.decide("http://127.0.0.1:9/b", Origin::kFollowed), Decision::kRefuse);
    EXPECT_EQ(browser.opened, std::vector<std::string>{"http://127.0.0.1:9/b"});
}

// Only code 3 passes, and 24 is turned into 3; every other code yields nothing, including control
// keys, printable and wide characters, and anything past 0xFFFF.
TEST(PlanBoxInput, OnlyCopyPassesAndCutBecomesCopy) {
    struct Case {
        unsigned code;
        std::optional<unsigned> passed;
    };
    // The last row equals 3 in its low 16 bits, so a filter that truncated the code to 16 bits
    // would let it through.
    const Case cases[] = {
        {3, 3u},                  // Ctrl+C
        {24, 3u},                 // Ctrl+X copies
        {22, std::nullopt},       // Ctrl+V
        {26, std::nullopt},       // Ctrl+Z
        {1, std::nullopt},        // Ctrl+A
        {8, std::nullopt},        // backspace
        {13, std::nullopt},       // return
        {9, std::nullopt},        // tab
        {0, std::nullopt},        //
        {'a', std::nullopt},      //
        {'7', std::nullopt},      //
        {' ', std::nullopt},      //
        {0x4E2D, std::nullopt},   // 中
        {0xFF10, std::nullopt},   // ０
        {0x10000, std::nullopt},  // beyond the basic plane
        {3 + 0x10000, std::nullopt},
    };
    // Streaming the code names the failing row in the report.
    for (const Case& c : cases) EXPECT_EQ(planBoxCharacter(c.code), c.passed) << c.code;
}

}  // namespace
}  // namespace sscplan
