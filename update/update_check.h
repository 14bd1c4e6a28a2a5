#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/edition.h"
#include "platform/ports.h"
#include "platform/program_ports.h"

namespace sscplan {

// What the update check reaches outside itself.
struct UpdateCheckPorts {
    LoadingWindow& loadingWindow;
    EventPump& events;
    MessageBoxes& messages;
    FileStore& files;
    ProcessStarter& processes;
    ProgramEnd& programEnd;
};

// Who replaces the program's files with a newer version: the program itself, through the
// updater it carries; the system's package manager, whose files they are; or the user, for
// a release built without an update key, which has nothing to check an update against.
enum class UpdateDelivery { kSelfUpdate, kPackageManager, kByHand };

// What an installation updated by the package manager tells the user who accepts an update.
inline constexpr const char* kPackageManagerNotice =
    "此安装由系统的软件包管理器更新，请通过软件包管理器安装新版本。";

// What a build without an update key tells the user who accepts an update.
inline constexpr const char* kByHandNotice = "此版本不能自行更新，请手动安装新版本。";

// The question put to the user when a newer version is offered.
std::string updatePrompt(const EditionInfo& edition, std::string_view offeredVersion);

// The name of the desktop program's file, which the updater replaces: the file stem, with
// ".exe" on Windows.
std::string programFileName(const EditionInfo& edition);

// The updater's five arguments: title, our version, the offered version and the update
// address as received, and the program file name.
std::vector<std::string> updaterArguments(const EditionInfo& edition,
                                          const std::string& offeredVersion,
                                          const std::string& updateAddress);

// The start-up's one look at the version that the server offers, with the hand-over to the
// updater program when the user accepts it.
class UpdateCheck {
  public:
    // `updaterImage` is the updater program written to `updaterPath`; it must outlive this.
    // Unless the delivery is kSelfUpdate neither is used.
    UpdateCheck(const EditionInfo& edition, std::string updaterPath,
                std::span<const std::uint8_t> updaterImage, UpdateCheckPorts ports,
                UpdateDelivery delivery = UpdateDelivery::kSelfUpdate);

    // True: no newer version, start-up goes on. False: the user declined, start-up ends.
    // When the user accepts, the updater is written (unless a file is already there),
    // started detached and the program ended with exit code 0; should the ending port
    // return, the result is false so that start-up goes no further. Under kPackageManager
    // or kByHand accepting shows kPackageManagerNotice or kByHandNotice instead, writes
    // and starts nothing, and the result is true: start-up goes on with this version.
    bool checkUpdate(const std::string& offeredVersion, const std::string& updateAddress);

  private:
    void handOver(const std::string& offeredVersion, const std::string& updateAddress);

    const EditionInfo& edition_;
    std::string updaterPath_;
    std::span<const std::uint8_t> updaterImage_;
    UpdateCheckPorts ports_;
    UpdateDelivery delivery_;
};

}  // namespace sscplan
