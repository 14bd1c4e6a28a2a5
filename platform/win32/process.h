#pragma once

#include <string>
#include <vector>

#include "platform/ports.h"

// The Windows process starter behind makeNativeProcessStarter.

namespace sscplan {

// Starts programs with CreateProcessW, detached (no console of this process's and no
// window of one of its own), with this process's working directory and environment. True
// once the program has been loaded; false when it could not be (missing, not a program).
class Win32ProcessStarter final : public ProcessStarter {
  public:
    bool startDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override;
};

}  // namespace sscplan
