/*
 * The Windows runChild builds a quoted command line with windowsCommandLine and a wide environment
 * block, then starts the child with CreateProcessW, its stdout and stderr on inheritable pipes.
 * Two threads drain the pipes while the calling thread waits for the child to exit or for the
 * limit to pass, and a child still running at the limit is terminated. No BackgroundChild exists
 * on this side.
 */
#include <windows.h>

#include <thread>

#include "platform/win32/process.h"
#include "platform/win32/wide_text.h"
#include "tests/support/child_process.h"

namespace sscplan::testing {
namespace {

// Our environment with `extra` added, as CreateProcessW takes it: each entry ended by a
// zero, the whole by another.
std::wstring environmentWith(const std::vector<std::string>& extra) {
    std::wstring block;
    if (wchar_t* own = GetEnvironmentStringsW()) {
        // The block returned by GetEnvironmentStringsW ends at an empty entry; each entry is
        // copied with its own terminating zero.
        for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
            block.append(entry, wcslen(entry) + 1);
        }
        FreeEnvironmentStringsW(own);
    }
    for (const std::string& entry : extra) block += widen(entry) + L'\0';
    return block + L'\0';
}

void readAll(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD got = 0;
    // Reads block until ReadFile fails or returns nothing, which happens once every write end of
    // the pipe is closed.
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        into.append(buffer, got);
    }
}

// A pipe whose write end the child inherits.
bool childPipe(HANDLE& read, HANDLE& write) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherited, 0)) return false;
    // Only the write end should reach the child, so the read end loses its inherit flag.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& extraEnvironment, std::chrono::seconds limit) {
    ChildResult result;
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!childPipe(outRead, outWrite)) return result;
    if (!childPipe(errRead, errWrite)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return result;
    }
    const std::wstring programPath = widen(program);
    std::vector<std::wstring> wideArguments;
    for (const std::string& argument : arguments) wideArguments.push_back(widen(argument));
    std::wstring commandLine = windowsCommandLine(programPath, wideArguments);
    std::wstring environment = environmentWith(extraEnvironment);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The child gets no standard input.
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION child{};
    // The command line is passed as a writable buffer because CreateProcessW may change it;
    // CREATE_UNICODE_ENVIRONMENT matches the wide block.
    const bool started = CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr,
                                        TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                                        environment.data(), nullptr, &startup, &child);
    // Closing our write ends, even when the start failed, lets the readers reach the end once the
    // child's copies close.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    // The readers start before the wait, so a child that fills a pipe buffer cannot stall while we
    // wait for it.
    std::thread outReader(readAll, outRead, std::ref(result.out));
    std::thread errReader(readAll, errRead, std::ref(result.err));
    if (started) {
        // A limit of 60 seconds becomes a 60000 ms wait.
        const auto milliseconds = std::chrono::milliseconds(limit).count();
        if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(milliseconds)) ==
            WAIT_OBJECT_0) {
            DWORD code = 0;
            if (GetExitCodeProcess(child.hProcess, &code)) result.exitCode = static_cast<int>(code);
        } else {
            // A terminated child keeps exitCode at -1.
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
        }
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    outReader.join();
    errReader.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
}

}  // namespace sscplan::testing
