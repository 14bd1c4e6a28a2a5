#pragma once

#include <chrono>
#include <string>

#include "platform/program_ports.h"

namespace sscplan {

// Where the update hand-over writes the updater: beside the program file ("更新器.exe" on
// Windows, "更新器" elsewhere).
std::string updaterPathIn(const std::string& runDirectory);

// How long a start waits for a leftover updater that cannot be removed yet: the updater
// that has just started this program may still be ending, and Windows keeps a running
// program's file.
struct LeftoverRemoval {
    std::chrono::milliseconds interval{100};
    int attempts = 30;
};

// Removes the updater that an earlier hand-over left at `updaterPath`, trying again while
// it is there and cannot be removed, up to `removal.attempts` times; nothing there, or a
// file that stays, is not a failure (the next start tries again).
void removeLeftoverUpdater(FileStore& files, const std::string& updaterPath,
                           const LeftoverRemoval& removal = {});

}  // namespace sscplan
