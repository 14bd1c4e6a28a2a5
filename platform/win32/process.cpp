#include "platform/win32/process.h"

#include <windows.h>

#include "platform/native_ports.h"
#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: double them there.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        line += c;
        backslashes = 0;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring windowsCommandLine(const std::wstring& program,
                                const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        line += L' ';
        appendQuoted(line, argument);
    }
    return line;
}

bool Win32ProcessStarter::startDetached(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    const std::wstring programPath = widen(program);
    if (programPath.empty()) return false;
    std::vector<std::wstring> wideArguments;
    wideArguments.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        wideArguments.push_back(widen(argument));
        // A text that is not UTF-8 has no Windows form; passing it short would be worse.
        if (wideArguments.back().empty() && !argument.empty()) return false;
    }
    std::wstring commandLine = windowsCommandLine(programPath, wideArguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

std::unique_ptr<ProcessStarter> makeNativeProcessStarter() {
    return std::make_unique<Win32ProcessStarter>();
}

}  // namespace sscplan
