#include "tools/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <streambuf>

#include "platform/win32/wide_text.h"

namespace sscplan::cli {
namespace {

// Writes UTF-8 to a console window as UTF-16. The C runtime hands a console each byte as
// a character of the ANSI code page, whatever the console's own page, so Chinese would
// show as mojibake; WriteConsoleW shows it whatever either page is.
class ConsoleBuffer final : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    ~ConsoleBuffer() override { sync(); }

  protected:
    int_type overflow(int_type c) override {
        if (!flushWhole()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    int sync() override { return flushWhole() ? 0 : -1; }

  private:
    // Writes the buffered bytes up to the last whole character; the start of a character
    // cut by the buffer's end waits for the rest.
    bool flushWhole() {
        const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
        std::size_t whole = held;
        // Step back over at most three continuation bytes to a lead byte whose character
        // is not complete yet.
        for (std::size_t back = 1; back <= 3 && back <= held; ++back) {
            const auto byte = static_cast<unsigned char>(bytes_[held - back]);
            if ((byte & 0xC0) == 0x80) continue;
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back) whole = held - back;
            break;
        }
        const bool written = write(std::string_view(bytes_.data(), whole));
        const std::size_t rest = held - whole;
        std::copy(bytes_.data() + whole, bytes_.data() + held, bytes_.data());
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        pbump(static_cast<int>(rest));
        return written;
    }

    bool write(std::string_view utf8) {
        if (utf8.empty()) return true;
        std::wstring text = widen(utf8);
        // Bytes that are not UTF-8 still show, as the system's replacement characters.
        if (text.empty()) {
            const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                 static_cast<int>(utf8.size()), nullptr, 0);
            text.resize(static_cast<std::size_t>(size));
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                                size);
        }
        DWORD shown = 0;
        return WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &shown,
                             nullptr) != 0;
    }

    HANDLE console_;
    std::array<char, 4096> bytes_{};
};

// A console window's stream; it writes what it still holds when the program ends.
struct ConsoleStream {
    explicit ConsoleStream(HANDLE console) : buffer(console) {}
    ConsoleBuffer buffer;
    std::ostream stream{&buffer};
};

// The stream for one standard handle: the console's own when it is a console window,
// otherwise the C runtime's stream in binary mode (text mode would write "\r\n" for every
// "\n" the commands print).
std::ostream& standardStream(DWORD which, std::optional<ConsoleStream>& console,
                             std::ostream& runtimeStream, FILE* runtimeFile) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0) {
        _setmode(_fileno(runtimeFile), _O_BINARY);
        return runtimeStream;
    }
    console.emplace(handle);
    return console->stream;
}

// The C runtime's argv is in the ANSI code page, which cannot hold every Chinese file name:
// the arguments are read again from the wide command line.
std::vector<std::string> wideArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace

Console prepareConsole(int argc, char** argv) {
    static std::optional<ConsoleStream> consoleOut;
    static std::optional<ConsoleStream> consoleErr;
    std::ostream& out = standardStream(STD_OUTPUT_HANDLE, consoleOut, std::cout, stdout);
    std::ostream& err = standardStream(STD_ERROR_HANDLE, consoleErr, std::cerr, stderr);
    // As with cout and cerr: a message shows at once, after what was printed before it.
    err.setf(std::ios::unitbuf);
    err.tie(&out);
    return {wideArguments(argc, argv), out, err};
}

}  // namespace sscplan::cli
