#pragma once

#include <functional>
#include <string>

namespace sscplan {

class UrlOpener;

// Where a navigation of the web panel comes from.
enum class NavigationOrigin {
    kProgram,    // the program's own load of the page address
    kPageFrame,  // a frame the page loads by itself
    kFollowed,   // a link, a form, a redirect, a script's navigation of the panel
    kNewWindow,  // the page asks for a new window
};

enum class NavigationDecision {
    kGo,      // the panel navigates
    kRefuse,  // the panel keeps its page
};

// The web panel's rule: it navigates freely until start-up is done; afterwards it keeps its
// page and hands every address the user follows to the user's browser, exactly as the page
// gave it (percent-encoded), http and https only. A new-window request before start-up is
// done opens in the panel itself (the front end does that on kGo).
class NavigationRule {
  public:
    NavigationRule(std::function<bool()> startupDone, UrlOpener& urls)
        : startupDone_(std::move(startupDone)), urls_(urls) {}

    NavigationDecision decide(const std::string& url, NavigationOrigin origin);

  private:
    std::function<bool()> startupDone_;
    UrlOpener& urls_;
};

}  // namespace sscplan
