#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sscplan::testing {

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes. Names are UTF-8 throughout, Chinese ones included, on every
// platform.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The directory as a UTF-8 path text.
    std::string text() const;
    // A path inside the directory, UTF-8; `name` may hold folders ("a/b").
    std::string file(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

// The path of a UTF-8 text. (A plain std::string would be read in the ANSI code page on
// Windows.)
std::filesystem::path utf8Path(const std::string& utf8);
// The UTF-8 text of a path.
std::string utf8Text(const std::filesystem::path& path);

// Writes a whole file, replacing what was there; fails the running test when it cannot.
void writeTestFile(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string readTestFile(const std::string& path);
// The file's permission bits (POSIX: rwx for owner, group, others); nullopt when missing.
std::optional<unsigned> testFilePermissions(const std::string& path);

}  // namespace sscplan::testing
