#include <windows.h>

#include "platform/run_directory.h"
#include "platform/win32/wide_text.h"

namespace sscplan {

std::string programFilePath() {
    // A path longer than the buffer comes back cut short: grow until it fits.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return narrow(path);
        }
    }
    return {};
}

}  // namespace sscplan
