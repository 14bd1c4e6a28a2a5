#include <iostream>

#include "tools/command.h"
#include "tools/console.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = sscplan::cli::prepareConsole(argc, argv);
    return sscplan::cli::runCli(args, std::cout, std::cerr);
}
