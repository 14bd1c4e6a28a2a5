// window_probe: watches and drives a Windows program's windows from outside, for the tests.
//
// It reads one command a line from stdin, a JSON object {"do": NAME, ...}, and answers each
// with one JSON line on stdout: {"ok": true, ...} or {"ok": false, "error": WHY}. It starts
// the program itself ("start"), so that it knows the process and its exit status. Texts are
// UTF-8; windows are named by their handles as numbers.
//
//   fonts {"names": [...], "to": FONT}   the font replacements of the user's registry
//   start {"program": EXE, "folder": DIR [, "arguments": [...]]}
//                                                 -> "pid" (once the one before ended)
//   adopt {"name": "X.exe"}                       -> "pid": the one running process of that
//                                                    file name is watched from now on, as if
//                                                    the probe had started it
//   windows                                       -> "windows" (topLevelWindows)
//   controls {"window": H}                        -> "controls"
//   text {"control": H}                           -> "text"
//   rows {"control": H}                           -> "rows"
//   boxes                                         -> "boxes" (messageBoxes)
//   clipboard / set-clipboard {"text": T}         -> "text"
//   click / slide {"position"} / type {"text"} / choose {"index"}   {"control": H}
//   close {"window": H}
//   end-session {"window": H}                     -> "agreed" (to end on log-off)
//   press {"window": H, "button": ID}
//   toggle-tree-item {"control": H, "index": N}
//   shortcut {"path": LNK}                        -> "target", "arguments", "folder", "icon"
//   user-registry {"key": SUBKEY}                 -> "values" (null: no such key)
//   user-folders                                  -> "folders"
//   environment {"names": [...]}                  -> "values"
//   memory                                        -> working set and its peak
//   wait {"ms": N}                                -> "ended", "status"
//   file {"path": P}                              -> "exists", "version", "file_version",
//                                                    "product_version" (fileFacts)
//   hold {"path": P} / release                    a file held open without delete sharing
//   quit
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win32/process.h"
#include "platform/win32/wide_text.h"
#include "tests/windows/probe_driving.h"
#include "tests/windows/probe_files.h"
#include "tests/windows/probe_reading.h"
#include "tests/windows/probe_system.h"

namespace {

using nlohmann::json;
using namespace sscplan::probe;

// The program the probe started.
struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

HWND handleOf(const json& command, const char* key) {
    return reinterpret_cast<HWND>(
        static_cast<std::uintptr_t>(command.at(key).get<std::uint64_t>()));
}

json done(const std::string& failure) {
    if (failure.empty()) return {{"ok", true}};
    return {{"ok", false}, {"error", failure}};
}

json replaceFonts(const json& command) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return done("the font replacements cannot be written");
    }
    const std::wstring to = sscplan::widen(command.at("to").get<std::string>());
    const auto bytes = static_cast<DWORD>((to.size() + 1) * sizeof(wchar_t));
    std::string failure;
    for (const json& name : command.at("names")) {
        if (RegSetValueExW(key, sscplan::widen(name.get<std::string>()).c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(to.c_str()), bytes) != ERROR_SUCCESS) {
            failure = "a font replacement was not written";
        }
    }
    RegCloseKey(key);
    return done(failure);
}

json start(const json& command, Started& started) {
    if (started.process != nullptr) {
        if (WaitForSingleObject(started.process, 0) != WAIT_OBJECT_0) {
            return done("the program started before still runs");
        }
        CloseHandle(started.process);
        started = {};
    }
    const std::wstring program = sscplan::widen(command.at("program").get<std::string>());
    const std::wstring folder = sscplan::widen(command.at("folder").get<std::string>());
    std::vector<std::wstring> arguments;
    for (const json& argument : command.value("arguments", json::array())) {
        arguments.push_back(sscplan::widen(argument.get<std::string>()));
    }
    std::wstring line = sscplan::windowsCommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info)) {
        return done("the program did not start (error " + std::to_string(GetLastError()) + ")");
    }
    CloseHandle(info.hThread);
    started.process = info.hProcess;
    started.id = info.dwProcessId;
    return {{"ok", true}, {"pid", started.id}};
}

// The programs a test did not start itself (an updater started by the program, the new
// version started by the updater) are found by their file name.
json adopt(const json& command, Started& started) {
    const std::wstring name = sscplan::widen(command.at("name").get<std::string>());
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return done("the processes could not be listed");
    std::vector<DWORD> found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) {
            found.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    if (found.size() != 1) {
        return done(std::to_string(found.size()) + " processes run that file");
    }
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, found[0]);
    if (process == nullptr) return done("the process could not be opened");
    if (started.process != nullptr) CloseHandle(started.process);
    started.process = process;
    started.id = found[0];
    return {{"ok", true}, {"pid", started.id}};
}

json waitForEnd(const json& command, const Started& started) {
    if (started.process == nullptr) return done("no program was started");
    const DWORD ms = command.value("ms", 0u);
    if (WaitForSingleObject(started.process, ms) != WAIT_OBJECT_0) {
        return {{"ok", true}, {"ended", false}};
    }
    DWORD status = 0;
    GetExitCodeProcess(started.process, &status);
    return {{"ok", true}, {"ended", true}, {"status", status}};
}

json memory(const Started& started) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (started.process == nullptr ||
        !GetProcessMemoryInfo(started.process, &counters, sizeof counters)) {
        return done("no memory figures for the program");
    }
    return {{"ok", true},
            {"working_set", counters.WorkingSetSize},
            {"peak_working_set", counters.PeakWorkingSetSize}};
}

json run(const json& command, Started& started, HeldFile& held, bool& quit) {
    const std::string what = command.at("do").get<std::string>();
    if (what == "fonts") return replaceFonts(command);
    if (what == "start") return start(command, started);
    if (what == "adopt") return adopt(command, started);
    if (what == "windows") return {{"ok", true}, {"windows", topLevelWindows(started.id)}};
    if (what == "controls")
        return {{"ok", true}, {"controls", controls(handleOf(command, "window"))}};
    if (what == "text") return {{"ok", true}, {"text", controlText(handleOf(command, "control"))}};
    if (what == "rows") {
        json rows = listRows(handleOf(command, "control"), started.process);
        if (rows.is_null()) return done("the list's rows could not be read");
        return {{"ok", true}, {"rows", rows}};
    }
    if (what == "boxes") return {{"ok", true}, {"boxes", messageBoxes(started.id)}};
    if (what == "clipboard") return {{"ok", true}, {"text", clipboardText()}};
    if (what == "set-clipboard") return done(putOnClipboard(command.at("text").get<std::string>()));
    if (what == "click") return done(click(handleOf(command, "control")));
    if (what == "slide") return done(slide(handleOf(command, "control"), command.at("position")));
    if (what == "type") return done(type(handleOf(command, "control"), command.at("text")));
    if (what == "choose") return done(choose(handleOf(command, "control"), command.at("index")));
    if (what == "close") return done(requestClose(handleOf(command, "window")));
    if (what == "end-session") {
        bool agreed = false;
        json answer = done(endSession(handleOf(command, "window"), agreed));
        answer["agreed"] = agreed;
        return answer;
    }
    if (what == "press")
        return done(pressDialogButton(handleOf(command, "window"), command.at("button")));
    if (what == "toggle-tree-item")
        return done(toggleTreeItem(handleOf(command, "control"), command.at("index")));
    if (what == "shortcut") {
        std::string failure;
        json answer = shortcut(sscplan::widen(command.at("path").get<std::string>()), failure);
        if (!failure.empty()) return done(failure);
        answer["ok"] = true;
        return answer;
    }
    if (what == "user-registry") {
        return {
            {"ok", true},
            {"values", userRegistryValues(sscplan::widen(command.at("key").get<std::string>()))}};
    }
    if (what == "user-folders") return {{"ok", true}, {"folders", userFolders()}};
    if (what == "environment") return {{"ok", true}, {"values", environment(command.at("names"))}};
    if (what == "memory") return memory(started);
    if (what == "wait") return waitForEnd(command, started);
    if (what == "file") {
        json answer = fileFacts(sscplan::widen(command.at("path").get<std::string>()));
        answer["ok"] = true;
        return answer;
    }
    if (what == "hold")
        return done(held.hold(sscplan::widen(command.at("path").get<std::string>())));
    if (what == "release") {
        held.release();
        return done("");
    }
    if (what == "quit") {
        quit = true;
        return done("");
    }
    return done("unknown command '" + what + "'");
}

}  // namespace

int main() {
    // The answers are UTF-8 lines for a pipe: no "\r" added before each "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    Started started;
    HeldFile held;
    bool quit = false;
    std::string line;
    while (!quit && std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        json answer;
        try {
            answer = run(json::parse(line), started, held, quit);
        } catch (const json::exception& e) {
            answer = done(std::string("bad command: ") + e.what());
        }
        std::cout << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n'
                  << std::flush;
    }
    if (started.process != nullptr) CloseHandle(started.process);
    return 0;
}
