/*
 * Carries out one update by downloading the update file and its ".sig" text, then requiring a
 * valid signature for this platform over the offered version. Only after that are the bytes
 * checked to be a program of this platform, and only then is the program file written. The write
 * is retried while the file is busy, and the new program is then started detached. Every check
 * precedes the write, so a refused update leaves the program file as it was.
 */
#include "updater/core/updater_job.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/files.h"
#include "update/update_limits.h"

namespace sscplan {
namespace {

constexpr std::string_view kFailurePrefix = "更新失败：";

constexpr char kPathSeparator = thisUpdatePlatform() == UpdatePlatform::kWindows ? '\\' : '/';

// The PE header's offset sits at 0x3c of the DOS header; the header begins "PE\0\0" and the
// machine follows it.
constexpr std::size_t kPeOffsetField = 0x3c;
constexpr std::string_view kPeSignature{"PE\0\0", 4};
constexpr std::uint16_t kPeMachineX8664 = 0x8664;

constexpr std::string_view kElfMagic = "\177ELF";

// Reads width bytes at offset as a little-endian number, walking from the highest byte down; the
// bytes 64 86 at width 2 give 0x8664. The caller keeps offset + width within the bytes.
std::uint32_t littleEndianAt(std::string_view bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    return value;
}

bool isPeX8664(std::string_view bytes) {
    // At least 64 bytes are needed before the 4-byte offset field at 0x3c can be read.
    if (!bytes.starts_with("MZ") || bytes.size() < kPeOffsetField + 4) return false;
    const std::size_t header = littleEndianAt(bytes, kPeOffsetField, 4);
    // Comparing header with the size first keeps the subtraction from wrapping; six bytes must
    // follow for the signature and machine, so with 100 bytes a header at 96 is refused.
    if (header > bytes.size() || bytes.size() - header < kPeSignature.size() + 2) return false;
    return bytes.substr(header, kPeSignature.size()) == kPeSignature &&
           littleEndianAt(bytes, header + kPeSignature.size(), 2) == kPeMachineX8664;
}

std::string reasonOf(const DownloadResult& result) {
    switch (result.status) {
        case DownloadStatus::kOk:
            return {};
        case DownloadStatus::kNoAnswer:
            return "服务器没有应答";
        case DownloadStatus::kHttpStatus:
            return "服务器拒绝下载（HTTP " + std::to_string(result.httpStatus) + "）";
        case DownloadStatus::kTruncated:
            return "下载不完整";
        case DownloadStatus::kTooLarge:
            return "文件过大";
        case DownloadStatus::kTimedOut:
            return "下载超时";
        case DownloadStatus::kFailed:
            break;
    }
    // kFailed leaves the switch and, like any value outside it, gets the generic reason.
    return "无法下载";
}

// The same names on both platforms: a name one of them would read as a path is refused.
bool isPlainFileName(const std::string& name) {
    // The view's explicit length keeps the NUL among the refused characters; a plain literal would
    // end before it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

UpdaterOutcome failure(std::string message) { return {false, false, std::move(message)}; }

// Busy and permission errors get fixed texts; any other error carries the system's own message.
std::string replaceFailure(std::error_code error) {
    if (error == std::errc::device_or_resource_busy) return kUpdaterProgramBusy;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system) {
        return kUpdaterNoPermission;
    }
    return std::string(kFailurePrefix) + "无法写入程序文件（" + error.message() + "）";
}

// Writes the program file, trying again while it is in use until `busyWait` has passed.
std::error_code replaceProgram(const std::string& path, std::string_view bytes,
                               std::chrono::milliseconds busyWait) {
    // Only a busy file is retried; any other result, success included, returns at once. Each pause
    // is clipped to the time left, so 10 s with 200 ms pauses tries about fifty times and a zero
    // wait tries once.
    const auto deadline = std::chrono::steady_clock::now() + busyWait;
    for (;;) {
        const std::error_code error = writeFileAtomically(path, bytes, FileUse::kProgram);
        if (error != std::errc::device_or_resource_busy) return error;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return error;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kProgramBusyRetry, left));
    }
}

}  // namespace

// Linux accepts any ELF start and Windows only an x86-64 PE; a value outside the enum is refused.
bool isProgramOf(UpdatePlatform platform, std::string_view bytes) {
    switch (platform) {
        case UpdatePlatform::kLinux:
            return bytes.starts_with(kElfMagic);
        case UpdatePlatform::kWindows:
            return isPeX8664(bytes);
    }
    return false;
}

std::optional<UpdaterRequest> parseUpdaterArguments(std::span<const std::string> arguments) {
    if (arguments.size() != 5 || !isPlainFileName(arguments[4])) return std::nullopt;
    return UpdaterRequest{arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]};
}

UpdaterOutcome runUpdater(const UpdaterRequest& request, const std::string& programDirectory,
                          const UpdatePublicKey& publicKey, Downloader& downloader,
                          ProcessStarter& processes, const DownloadProgress& progress,
                          std::chrono::milliseconds busyWait) {
    DownloadLimits fileLimits;
    fileLimits.maxBytes = kMaxUpdateFileBytes;
    // Only the update file reports progress; the signature download below gets an empty callback.
    const DownloadResult file = downloader.download(request.updateAddress, fileLimits, progress);
    if (file.status != DownloadStatus::kOk) {
        return failure(std::string(kFailurePrefix) + reasonOf(file));
    }
    // An empty body passes the download checks yet is refused here.
    if (file.body.empty()) return failure(kUpdaterEmptyFile);

    DownloadLimits signatureLimits;
    signatureLimits.maxBytes = kMaxSignatureFileBytes;
    const DownloadResult signatureFile =
        downloader.download(request.updateAddress + ".sig", signatureLimits, {});
    if (signatureFile.status != DownloadStatus::kOk) {
        return failure(std::string(kFailurePrefix) + "无法下载签名，" + reasonOf(signatureFile));
    }
    const std::optional<PlatformSignature> signature = parseSignatureText(signatureFile.body);
    if (!signature) return failure(kUpdaterMalformedSignature);
    // The named platform is compared first so a signature for the other platform gets its own
    // message; the platform word is also inside the signed message, so altering it fails
    // verification.
    if (signature->platform != thisUpdatePlatform()) return failure(kUpdaterOtherPlatform);
    if (!verifyUpdate(publicKey, signature->platform, request.offeredVersion, file.body,
                      signature->signature)) {
        return failure(kUpdaterBadSignature);
    }
    // The format check runs only on bytes whose signature already held.
    if (!isProgramOf(thisUpdatePlatform(), file.body)) return failure(kUpdaterNotAProgram);

    const std::string programPath = programDirectory + kPathSeparator + request.programFileName;
    if (const std::error_code error = replaceProgram(programPath, file.body, busyWait)) {
        return failure(replaceFailure(error));
    }
    // The file is already replaced at this point, so this outcome keeps replaced true alongside
    // its message.
    if (!processes.startDetached(programPath, {})) return {true, false, kUpdaterNotStarted};
    return {true, true, {}};
}

}  // namespace sscplan
