// A child for the process starter's tests: writes the arguments it was given after its
// first one into the file that first argument names, each ended by a NUL byte. On Windows
// it writes them twice, as CommandLineToArgvW splits its command line and as the C runtime
// split it for wmain, the two readings a started program may use. The file is written
// beside its name and renamed into place, so that a reader never sees half of it.

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');  // with its NUL
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    int shellCount = 0;
    wchar_t** shell = ::CommandLineToArgvW(::GetCommandLineW(), &shellCount);
    if (shell == nullptr) return 3;
    std::string out;
    for (int i = 2; i < shellCount; ++i) out += utf8(shell[i]);
    out += '\n';
    for (int i = 2; i < argc; ++i) out += utf8(argv[i]);
    ::LocalFree(shell);
    const std::wstring temporary = std::wstring(argv[1]) + L".tmp";
    FILE* file = ::_wfopen(temporary.c_str(), L"wb");
    if (file == nullptr) return 4;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) return 5;
    return ::MoveFileExW(temporary.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING) ? 0 : 6;
}

#else
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string out;
    for (int i = 2; i < argc; ++i) out.append(argv[i], std::char_traits<char>::length(argv[i]) + 1);
    const std::string temporary = std::string(argv[1]) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return 4;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) return 5;
    return std::rename(temporary.c_str(), argv[1]) == 0 ? 0 : 6;
}
#endif
