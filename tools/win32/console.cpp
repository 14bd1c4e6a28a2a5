#include "tools/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/wide_text.h"

namespace sscplan::cli {
namespace {

UINT shownCodePage = 0;

void restoreCodePage() { SetConsoleOutputCP(shownCodePage); }

}  // namespace

// The C runtime's argv is in the ANSI code page, which cannot hold every Chinese file name:
// the arguments are read again from the wide command line.
std::vector<std::string> prepareConsole(int argc, char** argv) {
    // Text mode would write "\r\n" for every "\n" the commands print.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows the UTF-8 bytes as Chinese only while its output code page is UTF-8;
    // the user's own page comes back when the program ends.
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        shownCodePage = GetConsoleOutputCP();
        if (shownCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreCodePage);
    }

    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(narrow(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace sscplan::cli
