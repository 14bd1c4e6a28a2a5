/*
 * Provides the platform-neutral file helpers built over the per-platform primitives. It has a
 * FileStore that forwards to pathExists, removeFile and writeFileAtomically, a read that folds
 * every fault into nullopt, and the directory part of a path.
 */
#include "platform/files.h"

#include <utility>

#include "platform/native_ports.h"

namespace sscplan {
namespace {

class SystemFileStore final : public FileStore {
  public:
    bool exists(const std::string& path) override { return pathExists(path); }
    bool remove(const std::string& path) override { return removeFile(path); }
    bool writeExecutable(const std::string& path, std::span<const std::uint8_t> bytes) override {
        // The same bytes are viewed as characters, without copying them.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // writeFileAtomically returns an empty error code on success, so the negation turns
        // success into true.
        return !writeFileAtomically(path, text, FileUse::kProgram);
    }
};

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes) {
    WholeFile file = readBoundedFile(path, maxBytes);
    // Missing, unreadable and oversized files all become nullopt, so callers cannot tell them
    // apart.
    if (file.fault != FileFault::kNone) return std::nullopt;
    return std::move(file.bytes);
}

std::string directoryOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
    // "C:\x" lies in the drive's root "C:\"; "C:" alone would name the drive's current folder.
    const bool atRoot = slash == 0 || (slash == 2 && path[1] == ':');
#else
    const std::size_t slash = path.find_last_of('/');
    const bool atRoot = slash == 0;
#endif
    // "a" gives "." and "/a" gives "/" (a root). "/a/b" and "a/b/" give "/a" and "a/b": only the
    // last separator is cut.
    if (slash == std::string::npos) return ".";
    if (atRoot) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Each call makes a new store, and the caller owns it.
std::unique_ptr<FileStore> makeNativeFileStore() { return std::make_unique<SystemFileStore>(); }

}  // namespace sscplan
