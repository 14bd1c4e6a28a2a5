#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sscplan::cli {

// What the commands read and write: the arguments after the program's name in UTF-8,
// whatever the system's own code page, and the standard output and error, which take
// UTF-8 bytes with "\n" line ends. Redirected to a file or a pipe they pass those bytes
// unchanged, the same on every platform; on a Windows console they show the text the
// bytes spell.
struct Console {
    std::vector<std::string> arguments;
    std::ostream& out;
    std::ostream& err;
};

Console prepareConsole(int argc, char** argv);

}  // namespace sscplan::cli
