#include "tools/console.h"

#include <iostream>

namespace sscplan::cli {

// The streams pass bytes unchanged and the arguments arrive as the user's UTF-8 already.
Console prepareConsole(int argc, char** argv) {
    return {std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr};
}

}  // namespace sscplan::cli
