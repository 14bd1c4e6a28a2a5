/*
 * Names the updater's path beside the program and removes an updater left there by an earlier
 * hand-over, retrying with pauses while the file exists and cannot be removed.
 */
#include "update/leftover_updater.h"

#include <thread>

namespace sscplan {

std::string updaterPathIn(const std::string& runDirectory) {
#ifdef _WIN32
    return runDirectory + "\\更新器.exe";
#else
    return runDirectory + "/更新器";
#endif
}

void removeLeftoverUpdater(FileStore& files, const std::string& updaterPath,
                           const LeftoverRemoval& removal) {
    // With the defaults this is at most 30 removals and 29 pauses of 100 ms. A file that vanishes
    // on its own ends the loop at once.
    for (int attempt = 1; files.exists(updaterPath); ++attempt) {
        if (files.remove(updaterPath) || attempt >= removal.attempts) return;
        std::this_thread::sleep_for(removal.interval);
    }
}

}  // namespace sscplan
