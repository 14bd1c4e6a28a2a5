/*
 * Passes the platform-prepared arguments and streams to runCli, whose status becomes the exit
 * code.
 */
#include "tools/command.h"
#include "tools/console.h"

int main(int argc, char** argv) {
    const sscplan::cli::Console console = sscplan::cli::prepareConsole(argc, argv);
    return sscplan::cli::runCli(console.arguments, console.out, console.err);
}
