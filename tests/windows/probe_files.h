#pragma once

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

// What the window probe reads and holds of files, the registry and the environment, for
// the tests of installing and updating a program in the probe's own prefix.

namespace sscplan::probe {

// {"exists": bool} and, for a file with a version resource, "version" (the numeric
// FILEVERSION as "a.b.c.d") and "file_version"/"product_version" (its strings).
nlohmann::json fileFacts(const std::wstring& path);

// A file opened for reading with read sharing only: no one may write, rename, replace or
// delete it until it is let go, as an antivirus scanner or a backup tool holds a file.
class HeldFile {
  public:
    HeldFile() = default;
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Empty text, or why the file could not be opened (one held file at a time).
    std::string hold(const std::wstring& path);
    void release();

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The string value `name` of HKEY_CURRENT_USER\`key`; null when the key or value is absent.
nlohmann::json userRegistryText(const std::wstring& key, const std::wstring& name);

// `text` with its %VARIABLE%s replaced from the environment.
std::string expandEnvironment(const std::wstring& text);

}  // namespace sscplan::probe
