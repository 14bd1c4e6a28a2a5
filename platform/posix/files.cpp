/*
 * Implements the POSIX file primitives, with errors taken from errno in the generic category. It
 * tests existence with lstat, and reads a whole file with a bound, checking its type and size on
 * the open descriptor. It writes atomically through a mkostemp temporary, which is written, given
 * its mode, fsynced, closed and renamed in that order, then the directory is synced. It also
 * removes files and clears the read-only mark.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace sscplan {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Loops because write may accept fewer bytes than offered, and because it is retried after an
// interrupting signal.
std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// A directory entry that is renamed over the target must be on the disk before the call
// returns, or a crash could bring back the old file.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

mode_t modeFor(const std::string& path, FileUse use) {
    switch (use) {
        case FileUse::kPrivate:
            return 0600;
        case FileUse::kPublic:
            return 0644;
        case FileUse::kProgram:
            break;
    }
    // Whoever could run or read the old program keeps that; the owner can always run it.
    struct stat info {};
    // For example, an old program of 0644 becomes 0744, and a missing one becomes 0755 (already
    // holding the owner's bits).
    const mode_t old = ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0755;
    return old | S_IRUSR | S_IXUSR;
}

}  // namespace

bool pathExists(const std::string& path) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as
    // existing.
    return ::lstat(path.c_str(), &info) == 0;
}

WholeFile readBoundedFile(const std::string& path, std::size_t maxBytes, FileKinds kinds) {
    // O_NONBLOCK lets opening a FIFO with no writer return at once, so that its type can be
    // refused below.
    const int flags = O_RDONLY | O_CLOEXEC | (kinds == FileKinds::kRegularOnly ? O_NONBLOCK : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return {{}, FileFault::kCannotOpen, lastError()};
    const auto fault = [fd](FileFault kind, std::error_code error) {
        ::close(fd);
        return WholeFile{{}, kind, error};
    };
    struct stat info {};
    // The descriptor's own metadata is used, so the type and size checked are those of the file
    // actually opened.
    if (::fstat(fd, &info) != 0) return fault(FileFault::kCannotRead, lastError());
    if (kinds == FileKinds::kRegularOnly && !S_ISREG(info.st_mode)) {
        const auto why =
            S_ISDIR(info.st_mode) ? std::errc::is_a_directory : std::errc::not_supported;
        return fault(FileFault::kCannotRead, std::make_error_code(why));
    }
    // A regular file's size is compared before anything is read. Other kinds report no useful size
    // and rely on the check in the loop.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return fault(FileFault::kTooLarge, {});
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fault(FileFault::kCannotRead, lastError());
        // Checked before appending, so content never holds more than maxBytes. A file that grows
        // while being read is refused as soon as the total passes the cap.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes) {
            return fault(FileFault::kTooLarge, {});
        }
        if (n == 0) {
            ::close(fd);
            return {std::move(content), FileFault::kNone, {}};
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

std::error_code writeFileAtomically(const std::string& path, std::string_view bytes, FileUse use) {
    const mode_t mode = modeFor(path, use);
    // The temporary sits beside the target, so the rename stays within one file system. mkostemp
    // replaces the six X characters and creates the file exclusively.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return lastError();
    std::error_code error = writeAll(fd, bytes);
    // fchmod sets the bits exactly, which is why the umask plays no part.
    if (!error && ::fchmod(fd, mode) != 0) error = lastError();
    if (!error && ::fsync(fd) != 0) error = lastError();
    // close always runs, but its error is kept only when no earlier step failed.
    if (::close(fd) != 0 && !error) error = lastError();
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = lastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    // Runs only after a successful rename; a failure to sync the directory is not reported.
    syncDirectory(directoryOf(path));
    return {};
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void clearReadOnly(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    // Only the owner's write bit is added. For example, 0444 becomes 0644, and a mode already
    // writable is left alone.
    if ((info.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

}  // namespace sscplan
