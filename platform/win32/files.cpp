#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

// The system's reason in the portable terms the callers and their messages use, where
// there is one; the Windows code otherwise.
std::error_code errorFrom(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        default:
            return {static_cast<int>(code), std::system_category()};
    }
}

std::error_code lastError() { return errorFrom(::GetLastError()); }

// Whether something holds the file open without letting it be deleted: asking for sole
// delete access then meets a sharing violation.
bool isHeldOpen(const std::wstring& path) {
    const HANDLE probe = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Why a target could not be replaced. A target in use (a running program: Windows answers
// "access denied" for its file; a handle open without delete sharing) is busy, so that the
// caller may wait for it to be released.
std::error_code replacementError(const std::wstring& target) {
    const DWORD code = ::GetLastError();
    const bool busy = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                      (code == ERROR_ACCESS_DENIED && isHeldOpen(target));
    return busy ? std::make_error_code(std::errc::device_or_resource_busy) : errorFrom(code);
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    bool close() {
        const bool closed = !valid() || ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

std::error_code writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return lastError();
        bytes.remove_prefix(written);
    }
    return {};
}

// A name beside the target that no other writer picks: this process's id and a count.
std::wstring temporaryNameFor(const std::wstring& target) {
    static std::atomic<unsigned> counter{0};
    return target + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring(::GetTickCount64());
}

}  // namespace

bool pathExists(const std::string& path) {
    return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

WholeFile readBoundedFile(const std::string& path, std::size_t maxBytes, FileKinds kinds) {
    // Backup semantics let a directory open, so that it is refused for what it is.
    Handle file(::CreateFileW(widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return {{}, FileFault::kCannotOpen, lastError()};
    const auto fault = [](FileFault kind, std::error_code error) {
        return WholeFile{{}, kind, error};
    };
    const bool onDisk = ::GetFileType(file.get()) == FILE_TYPE_DISK;
    if (onDisk) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(file.get(), &info)) {
            return fault(FileFault::kCannotRead, lastError());
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            return fault(FileFault::kCannotRead, std::make_error_code(std::errc::is_a_directory));
        }
        const std::uint64_t size =
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        if (size > maxBytes) return fault(FileFault::kTooLarge, {});
    } else if (kinds == FileKinds::kRegularOnly) {
        return fault(FileFault::kCannotRead, std::make_error_code(std::errc::not_supported));
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            // A pipe whose writer has gone ends like a file.
            if (::GetLastError() == ERROR_BROKEN_PIPE) break;
            return fault(FileFault::kCannotRead, lastError());
        }
        if (content.size() + n > maxBytes) return fault(FileFault::kTooLarge, {});
        if (n == 0) break;
        content.append(buffer, n);
    }
    return {std::move(content), FileFault::kNone, {}};
}

std::error_code writeFileAtomically(const std::string& path, std::string_view bytes, FileUse) {
    const std::wstring target = widen(path);
    if (target.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::wstring temporary = temporaryNameFor(target);
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return lastError();
    std::error_code error = writeAll(file.get(), bytes);
    if (!error && !::FlushFileBuffers(file.get())) error = lastError();
    if (!file.close() && !error) error = lastError();
    if (!error && !::MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = replacementError(target);
    }
    if (error) ::DeleteFileW(temporary.c_str());
    return error;
}

bool removeFile(const std::string& path) { return ::DeleteFileW(widen(path).c_str()) != 0; }

void clearReadOnly(const std::string& path) {
    const std::wstring wide = widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
    ::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

}  // namespace sscplan
