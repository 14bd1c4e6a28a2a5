#include "tests/windows/probe_files.h"

#include <vector>

#include "platform/win32/wide_text.h"

namespace sscplan::probe {

using nlohmann::json;

namespace {

std::string versionText(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// A string of the resource's first translation; null when it has none.
json versionString(const std::vector<BYTE>& block, const wchar_t* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &size) ||
        size < sizeof(Translation)) {
        return nullptr;
    }
    wchar_t path[64];
    swprintf(path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
             translations[0].codePage, name);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&text), &size) ||
        text == nullptr) {
        return nullptr;
    }
    return narrow(text);
}

}  // namespace

json fileFacts(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    json facts = {{"exists", attributes != INVALID_FILE_ATTRIBUTES}};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return facts;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return facts;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) &&
        fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
        facts["version"] = versionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    }
    facts["file_version"] = versionString(block, L"FileVersion");
    facts["product_version"] = versionString(block, L"ProductVersion");
    return facts;
}

std::string HeldFile::hold(const std::wstring& path) {
    if (handle_ != INVALID_HANDLE_VALUE) return "a file is held already";
    handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        return "the file could not be opened (error " + std::to_string(GetLastError()) + ")";
    }
    return {};
}

void HeldFile::release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace sscplan::probe
