#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/program_ports.h"

// Whole-file operations on POSIX paths.

namespace sscplan {

inline constexpr mode_t kExecutableMode = 0755;
inline constexpr mode_t kPrivateMode = 0600;

bool pathExists(const std::string& path);

// The permission bits of the file at the path; nullopt when nothing is there.
std::optional<mode_t> filePermissions(const std::string& path);

// Why a whole file was not read.
enum class FileFault { kNone, kCannotOpen, kCannotRead, kTooLarge };

struct WholeFile {
    std::string bytes;  // empty unless fault is kNone
    FileFault fault = FileFault::kNone;
    std::error_code error;  // why it could not be opened or read; empty otherwise
};

// What a whole-file read takes: whatever opens (a pipe, a device), or a regular file only
// (a directory, FIFO or device is refused, without waiting for a FIFO's writer).
enum class FileKinds { kAny, kRegularOnly };

// The whole file, holding at most maxBytes. The size of a regular file is checked before
// anything is read, and the reading stops as soon as the file grows past the cap. A file
// that kRegularOnly refuses is kCannotRead with the error "Is a directory" or "Operation
// not supported".
WholeFile readBoundedFile(const std::string& path, std::size_t maxBytes,
                          FileKinds kinds = FileKinds::kAny);

// The bytes of readBoundedFile, or nullopt on any fault.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes);

// Writes `bytes` to a new temporary file beside `path`, gives it exactly the permission
// bits `mode` (the umask does not apply), syncs it to disk, renames it over `path` and
// syncs the directory. On any failure the temporary file is removed, whatever stood at
// `path` is untouched, and the error of the failed step is returned; success is the empty
// error code.
std::error_code writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// The directory part of a path ("." when it has none).
std::string directoryOf(const std::string& path);

// FileStore over the functions above; writeExecutable uses kExecutableMode.
class PosixFileStore final : public FileStore {
  public:
    bool exists(const std::string& path) override;
    bool remove(const std::string& path) override;
    bool writeExecutable(const std::string& path, std::span<const std::uint8_t> bytes) override;
};

}  // namespace sscplan
