#include "tests/windows/probe_system.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace sscplan::probe {
namespace {

using nlohmann::json;

// COM initialised for the calls of one command, and released again.
class ComScope {
  public:
    ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

template <typename Interface>
struct Released {
    Interface* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string found;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) found = narrow(path);
    CoTaskMemFree(path);
    return found;
}

}  // namespace

json shortcut(const std::wstring& path, std::string& failure) {
    ComScope com;
    if (!com.ok()) {
        failure = "COM did not start";
        return nullptr;
    }
    Released<IShellLinkW> link;
    Released<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p))) ||
        FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p)))) {
        failure = "no shell link object";
        return nullptr;
    }
    if (FAILED(file.p->Load(path.c_str(), STGM_READ))) {
        failure = "the shortcut cannot be read";
        return nullptr;
    }
    wchar_t target[MAX_PATH] = {}, arguments[1024] = {}, folder[MAX_PATH] = {}, icon[MAX_PATH] = {};
    int iconIndex = 0;
    // The target as the shell starts it: its item ID list, whose names are Unicode (the
    // link's plain path is stored in the system's ANSI code page).
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(link.p->GetIDList(&item)) || item == nullptr ||
        !SHGetPathFromIDListW(item, target)) {
        CoTaskMemFree(item);
        failure = "the shortcut names no file";
        return nullptr;
    }
    CoTaskMemFree(item);
    link.p->GetArguments(arguments, 1024);
    link.p->GetWorkingDirectory(folder, MAX_PATH);
    link.p->GetIconLocation(icon, MAX_PATH, &iconIndex);
    return {{"target", narrow(target)},
            {"arguments", narrow(arguments)},
            {"folder", narrow(folder)},
            {"icon", narrow(icon)}};
}

json userRegistryValues(const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return nullptr;
    }
    json values = json::object();
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameChars = 16384, type = 0, bytes = 0;
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &bytes) !=
            ERROR_SUCCESS) {
            break;
        }
        std::vector<BYTE> data(bytes + sizeof(wchar_t), 0);
        nameChars = 16384;
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data.data(), &bytes) !=
            ERROR_SUCCESS) {
            break;
        }
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            values[narrow(name)] = narrow(reinterpret_cast<const wchar_t*>(data.data()));
        } else if (type == REG_DWORD) {
            values[narrow(name)] = *reinterpret_cast<const DWORD*>(data.data());
        } else {
            values[narrow(name)] = "(type " + std::to_string(type) + ")";
        }
    }
    RegCloseKey(key);
    return values;
}

json userFolders() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return {{"local_app_data", knownFolder(FOLDERID_LocalAppData)},
            {"programs", knownFolder(FOLDERID_Programs)},
            {"desktop", knownFolder(FOLDERID_Desktop)},
            {"temp", narrow(temp)}};
}

json environment(const json& names) {
    json values = json::object();
    for (const json& name : names) {
        const std::wstring wide = widen(name.get<std::string>());
        const DWORD chars = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
        if (chars == 0) {
            values[name.get<std::string>()] = nullptr;
            continue;
        }
        std::wstring value(chars, L'\0');
        value.resize(GetEnvironmentVariableW(wide.c_str(), value.data(), chars));
        values[name.get<std::string>()] = narrow(value);
    }
    return values;
}

}  // namespace sscplan::probe
