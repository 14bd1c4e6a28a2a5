#pragma once

#include <memory>

#include "platform/ports.h"
#include "platform/program_ports.h"

// The ports of the platform the program was built for, for the composition roots: callers
// name no mechanism (POSIX or Win32) of their own.

namespace sscplan {

// Files through the functions of platform/files.h; programs are written with
// FileUse::kProgram.
std::unique_ptr<FileStore> makeNativeFileStore();

// Starts programs detached from this process, with this process's working directory and
// environment; no shell takes part, and each argument reaches the program as one argument,
// spaces, quotes and all.
std::unique_ptr<ProcessStarter> makeNativeProcessStarter();

}  // namespace sscplan
