#include "desktop/navigation_rule.h"

#include "client/web_address.h"
#include "platform/ports.h"

namespace sscplan {

NavigationDecision NavigationRule::decide(const std::string& url, NavigationOrigin origin) {
    // The program's own load may be decided late, after start-up is done; it always goes.
    if (origin == NavigationOrigin::kProgram || !startupDone_()) return NavigationDecision::kGo;
    // Frames that a page loads by itself stay inside it; what the user follows leaves.
    if (origin == NavigationOrigin::kPageFrame) return NavigationDecision::kGo;
    if (isWebPageAddress(url)) urls_.open(url);
    return NavigationDecision::kRefuse;
}

}  // namespace sscplan
