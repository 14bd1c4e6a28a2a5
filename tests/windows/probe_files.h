#pragma once

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

// What the window probe reads and holds of files, for the tests of updating a program in the
// probe's own prefix.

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

}  // namespace sscplan::probe
