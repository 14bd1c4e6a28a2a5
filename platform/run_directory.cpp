/*
 * Gets the program's directory from its file path; empty when that path is unknown.
 */
#include "platform/run_directory.h"

#include "platform/files.h"

namespace sscplan {

std::string runDirectory() {
    const std::string program = programFilePath();
    return program.empty() ? std::string() : directoryOf(program);
}

}  // namespace sscplan
