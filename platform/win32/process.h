#pragma once

#include <string>
#include <vector>

#include "platform/ports.h"

// The Windows process starter behind makeNativeProcessStarter.

namespace sscplan {

// The command line that gives `program` exactly `arguments`, as both CommandLineToArgvW and
// the C runtime split it: an argument without blanks or quotes stays as it is; any other
// is quoted, its quotes escaped, and the backslashes before a quote or the closing quote
// doubled. The program name is quoted whole (a Windows path holds no quote).
std::wstring windowsCommandLine(const std::wstring& program,
                                const std::vector<std::wstring>& arguments);

// Starts programs with CreateProcessW, detached (no console of this process's and no
// window of one of its own), with this process's working directory and environment. True
// once the program has been loaded; false when it could not be (missing, not a program).
class Win32ProcessStarter final : public ProcessStarter {
  public:
    bool startDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override;
};

}  // namespace sscplan
