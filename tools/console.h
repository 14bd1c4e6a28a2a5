#pragma once

#include <string>
#include <vector>

namespace sscplan::cli {

// Readies the standard streams so that what the commands write reaches them as it is: UTF-8
// bytes with "\n" line ends, the same bytes on every platform. Returns the arguments after
// the program's name, in UTF-8 whatever the system's own code page.
std::vector<std::string> prepareConsole(int argc, char** argv);

}  // namespace sscplan::cli
