// The Windows updater "更新器.exe": started by the desktop program with five arguments
// (title, version, offered version, update address, program file name), it replaces the
// program file beside itself with the signed update, notes the new version in the
// program's uninstall entry and starts it. Exit code 0 once the new version was started,
// 1 when the update failed (the message shown in a box captioned "信息："), 2 for arguments
// that are not the five.
//
// With SSCPLAN_UPDATER_NONINTERACTIVE=1 a failure is written to stderr instead of being
// shown in a message box, so that it can run unattended.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/native_ports.h"
#include "platform/run_directory.h"
#include "platform/win32/wide_text.h"
#include "update/update_public_key.h"
#include "updater/core/updater_job.h"
#include "updater/win32/uninstall_entry.h"
#include "updater/win32/updater_window.h"

namespace {

constexpr int kUpdateFailed = 1;
constexpr int kBadArguments = 2;

std::vector<std::string> commandArguments() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(sscplan::narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

bool nonInteractive() {
    const char* value = std::getenv("SSCPLAN_UPDATER_NONINTERACTIVE");
    return value != nullptr && std::string(value) == "1";
}

int reportFailure(const std::string& message, int exitCode, HWND owner) {
    if (nonInteractive()) {
        const std::string line = "sscplan-updater: " + message + "\n";
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                    &written, nullptr);
    } else {
        ::MessageBoxW(owner, sscplan::widen(message).c_str(), L"信息：", MB_OK | MB_ICONWARNING);
    }
    return exitCode;
}

// The job, off the window's thread: downloads, checks, replaces and starts the program.
sscplan::UpdaterOutcome update(const sscplan::UpdaterRequest& request,
                               sscplan::Win32UpdaterWindow& window) {
    // The shell starts the new program, and it may hand the work to COM.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::string programDirectory = sscplan::runDirectory();
    const std::unique_ptr<sscplan::Downloader> downloader = sscplan::makeNativeDownloader();
    const std::unique_ptr<sscplan::ProcessStarter> processes = sscplan::makeNativeProcessStarter();
    const sscplan::UpdaterOutcome outcome =
        sscplan::runUpdater(request, programDirectory, sscplan::updatePublicKey(), *downloader,
                            *processes, [&window](std::uint64_t received, std::uint64_t total) {
                                window.reportProgress(received, total);
                            });
    if (outcome.replaced) {
        sscplan::recordInstalledVersion(sscplan::kUserUninstallKeys, request.title,
                                        request.offeredVersion, programDirectory);
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return outcome;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    const std::optional<sscplan::UpdaterRequest> request =
        sscplan::parseUpdaterArguments(commandArguments());
    if (!request) return reportFailure(sscplan::kUpdaterBadArguments, kBadArguments, nullptr);

    sscplan::Win32UpdaterWindow window(*request);
    if (!window.show()) return reportFailure("更新失败：无法显示更新窗口", kUpdateFailed, nullptr);
    sscplan::UpdaterOutcome outcome;
    std::thread job([&] {
        outcome = update(*request, window);
        window.reportFinished();
    });
    window.runUntilFinished();
    job.join();
    if (!outcome.started) return reportFailure(outcome.message, kUpdateFailed, window.handle());
    return 0;
}
