#pragma once

#include <string>

namespace sscplan {

// Where Windows lists the installed programs of the user (under HKEY_CURRENT_USER).
inline constexpr const wchar_t* kUserUninstallKeys =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// After an update: the uninstall entry `title` under HKEY_CURRENT_USER\`uninstallKeys` gets
// DisplayVersion `version`, but only when the entry exists and its InstallLocation is
// `programDirectory` (letter case aside), so that a copy of the program elsewhere never
// changes what the installed one shows. True when the value was written.
bool recordInstalledVersion(const std::wstring& uninstallKeys, const std::string& title,
                            const std::string& version, const std::string& programDirectory);

}  // namespace sscplan
