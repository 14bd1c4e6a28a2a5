#pragma once

#include <string>

namespace sscplan {

// What start-up asks of the main window.
class StartupHost {
  public:
    virtual ~StartupHost() = default;
    // The web panel starts loading `url`; nothing waits for it.
    virtual void setWebAddress(const std::string& url) = 0;
    // Stores the chosen formula period count and builds the plans when it changed.
    virtual void applyFormulaPeriods() = 0;
};

}  // namespace sscplan
