#include "tools/console.h"

namespace sscplan::cli {

// The streams pass bytes unchanged and the arguments arrive as the user's UTF-8 already.
std::vector<std::string> prepareConsole(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace sscplan::cli
