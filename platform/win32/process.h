#pragma once

#include <string>
#include <vector>

#include "platform/ports.h"

// The Windows process starter behind makeNativeProcessStarter.

namespace sscplan {

// The arguments as one parameter line that gives a program exactly `arguments`, as both
// CommandLineToArgvW and the C runtime split it: an argument without blanks or quotes stays
// as it is; any other is quoted, its quotes escaped, and the backslashes before a quote or
// the closing quote doubled.
std::wstring windowsParameterLine(const std::vector<std::wstring>& arguments);

// The whole command line: the program name quoted whole (a Windows path holds no quote),
// then the parameter line.
std::wstring windowsCommandLine(const std::wstring& program,
                                const std::vector<std::wstring>& arguments);

// Starts programs (".exe" files) through the shell's "open", as Windows starts a program
// the user opens: the parameter line above, this process's working directory and
// environment, a normal window. The start is complete when startDetached returns, so the
// caller may end right after. True once the program has been started; false when it could
// not be (missing, not a program, not an ".exe").
class Win32ProcessStarter final : public ProcessStarter {
  public:
    bool startDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override;
};

}  // namespace sscplan
