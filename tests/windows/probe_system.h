#pragma once

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

// What the window probe reads of the system around a program: what an installer leaves
// (shortcuts, the user's registry values, the user's folders) and the environment, each
// through the Windows API, as the system's own programs read them.

namespace sscplan::probe {

// The shell link (.lnk) at `path`: "target", "arguments", "folder" (the working directory)
// and "icon"; a text saying why when it cannot be read.
nlohmann::json shortcut(const std::wstring& path, std::string& failure);

// The values of HKEY_CURRENT_USER\`subkey` by name: texts as strings, DWORDs as numbers;
// null when the key does not exist.
nlohmann::json userRegistryValues(const std::wstring& subkey);

// The user's folders an installer writes to: "local_app_data", "programs" (the Start
// menu's), "desktop" and "temp".
nlohmann::json userFolders();

// The environment variables `names` (null for one that is not set).
nlohmann::json environment(const nlohmann::json& names);

}  // namespace sscplan::probe
