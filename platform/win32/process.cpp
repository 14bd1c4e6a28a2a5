#include "platform/win32/process.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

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

// The shell would open any other file with the program that the system associates with
// it; a process starter starts programs only.
bool isProgramFile(const std::wstring& path) {
    const std::wstring suffix = L".exe";
    return path.size() > suffix.size() &&
           ::CompareStringOrdinal(path.c_str() + path.size() - suffix.size(),
                                  static_cast<int>(suffix.size()), suffix.c_str(),
                                  static_cast<int>(suffix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring windowsParameterLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    bool first = true;
    for (const std::wstring& argument : arguments) {
        if (!first) line += L' ';
        appendQuoted(line, argument);
        first = false;
    }
    return line;
}

std::wstring windowsCommandLine(const std::wstring& program,
                                const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    if (!arguments.empty()) line += L" " + windowsParameterLine(arguments);
    return line;
}

bool Win32ProcessStarter::startDetached(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    std::wstring programPath = widen(program);
    // The shell takes backslashes only; a path joined with '/' names the same file.
    for (wchar_t& c : programPath) {
        if (c == L'/') c = L'\\';
    }
    if (!isProgramFile(programPath)) return false;
    std::vector<std::wstring> wideArguments;
    wideArguments.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        wideArguments.push_back(widen(argument));
        // A text that is not UTF-8 has no Windows form; passing it short would be worse.
        if (wideArguments.back().empty() && !argument.empty()) return false;
    }
    const std::wstring parameters = windowsParameterLine(wideArguments);

    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    // Done before the call returns (the caller may end at once), and no error dialog of
    // the shell's: the caller reports a failure itself.
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"open";
    start.lpFile = programPath.c_str();
    start.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    start.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&start) != FALSE;
}

std::unique_ptr<ProcessStarter> makeNativeProcessStarter() {
    return std::make_unique<Win32ProcessStarter>();
}

}  // namespace sscplan
