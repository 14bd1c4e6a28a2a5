#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/program_ports.h"

// Whole-file operations. Paths are UTF-8 on every platform (on Windows they reach the
// system as wide characters, so Chinese folder and file names work).

namespace sscplan {

// What a written file is for, which decides who may read, change or run it.
//
// POSIX: kPrivate gives 0600 and kPublic 0644; kProgram keeps the permission bits of the
// file it replaces with the owner's read and run bits added (0755 for a new file). The
// umask does not apply.
//
// Windows: a written file inherits the access rules of its folder in every case (the
// user's own folders are private to the user already); a program is a file like any other,
// run by its name's ".exe", so the three uses write the same file.
enum class FileUse { kPrivate, kPublic, kProgram };

bool pathExists(const std::string& path);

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

// Writes `bytes` to a new temporary file beside `path`, gives it the access `use` asks for,
// flushes it to disk and renames it over `path` (on POSIX the directory is synced too). On
// any failure the temporary file is removed, whatever stood at `path` is untouched, and the
// error of the failed step is returned; success is the empty error code.
std::error_code writeFileAtomically(const std::string& path, std::string_view bytes, FileUse use);

// Removes a file (not a directory); false when nothing was removed.
bool removeFile(const std::string& path);

// Clears a read-only mark (POSIX: adds the owner's write bit) so that later writes succeed;
// nothing when the file is missing.
void clearReadOnly(const std::string& path);

// The directory part of a path ("." when it has none). Both "/" and, on Windows, "\" end
// a directory name.
std::string directoryOf(const std::string& path);

}  // namespace sscplan
