/*
 * Writes a new DisplayVersion into a per-user uninstall entry, but only after reading back the
 * entry's InstallLocation and finding it to be the program's folder. Folder texts are first
 * brought to one form (backslashes, no trailing separator) and then compared ordinally without
 * regard to letter case.
 */
#include "updater/win32/uninstall_entry.h"

#include <windows.h>

#include <optional>

#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

// A folder as Windows compares it: backslashes, none at the end.
std::wstring folderForm(std::wstring folder) {
    for (wchar_t& c : folder) {
        if (c == L'/') c = L'\\';
    }
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    // An empty folder never matches, so an entry whose InstallLocation is blank or made only of
    // slashes is never written to.
    const std::wstring left = folderForm(a);
    const std::wstring right = folderForm(b);
    return !left.empty() &&
           ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

std::optional<std::wstring> textValue(HKEY key, const wchar_t* name) {
    // The first call passes no buffer and only learns the size in bytes.
    DWORD bytes = 0;
    if (::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One spare character beyond the reported size leaves room for the terminator RegGetValueW
    // appends.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call reports the bytes actually copied; trailing nulls are then stripped so the
    // text compares by its characters alone.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

}  // namespace

bool recordInstalledVersion(const std::wstring& uninstallKeys, const std::string& title,
                            const std::string& version, const std::string& programDirectory) {
    const std::wstring entryName = widen(title);
    const std::wstring versionText = widen(version);
    // An empty title or version is refused before the registry is touched.
    if (entryName.empty() || versionText.empty()) return false;
    const std::wstring path = uninstallKeys + L"\\" + entryName;
    HKEY entry = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        &entry) != ERROR_SUCCESS) {
        return false;
    }
    const std::optional<std::wstring> installedIn = textValue(entry, L"InstallLocation");
    bool written = false;
    if (installedIn && sameFolder(*installedIn, widen(programDirectory))) {
        // The byte count includes the terminating null, as REG_SZ data carries it; for example
        // "2.1" is (3 + 1) × 2 = 8 bytes.
        written =
            ::RegSetValueExW(entry, L"DisplayVersion", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(versionText.c_str()),
                             static_cast<DWORD>((versionText.size() + 1) * sizeof(wchar_t))) ==
            ERROR_SUCCESS;
    }
    ::RegCloseKey(entry);
    return written;
}

}  // namespace sscplan
