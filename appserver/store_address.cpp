#include "appserver/store_address.h"

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace sscplan::appserver {
namespace {

constexpr const char* kSchemes[] = {"postgresql://", "postgres://"};
constexpr const char* kHidden = "***";

struct UriParts {
    std::size_t userinfoBegin = std::string::npos;  // after the scheme
    std::size_t userinfoEnd = std::string::npos;    // at the '@'; npos without userinfo
};

UriParts uriParts(const std::string& address) {
    UriParts parts;
    for (const char* scheme : kSchemes) {
        if (address.starts_with(scheme)) parts.userinfoBegin = std::string(scheme).size();
    }
    if (parts.userinfoBegin == std::string::npos) return parts;
    const std::size_t authorityEnd = address.find_first_of("/?", parts.userinfoBegin);
    const std::size_t at = address.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= parts.userinfoBegin) parts.userinfoEnd = at;
    return parts;
}

// The password as written in the URI (perhaps percent-encoded) and as libpq reads it,
// from the authority or from a password= parameter.
std::vector<std::string> passwordForms(const std::string& address) {
    std::vector<std::string> forms;
    const UriParts parts = uriParts(address);
    if (parts.userinfoEnd != std::string::npos) {
        const std::string userinfo =
            address.substr(parts.userinfoBegin, parts.userinfoEnd - parts.userinfoBegin);
        const std::size_t colon = userinfo.find(':');
        if (colon != std::string::npos) forms.push_back(userinfo.substr(colon + 1));
    }
    const std::size_t param = address.find("password=");
    if (param != std::string::npos) {
        forms.push_back(address.substr(param + 9, address.find('&', param) - param - 9));
    }
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(address.c_str(), nullptr), &PQconninfoFree);
    for (auto* option = options.get(); option && option->keyword; ++option) {
        if (std::string(option->keyword) == "password" && option->val) {
            forms.emplace_back(option->val);
        }
    }
    return forms;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

bool isPostgresAddress(const std::string& address) {
    return uriParts(address).userinfoBegin != std::string::npos;
}

std::string displayAddress(const std::string& address) {
    const UriParts parts = uriParts(address);
    std::string shown = address;
    if (parts.userinfoEnd != std::string::npos) {
        const std::size_t colon = address.find(':', parts.userinfoBegin);
        if (colon < parts.userinfoEnd) {
            shown = address.substr(0, colon) + ":" + kHidden + address.substr(parts.userinfoEnd);
        }
    }
    for (const std::string& form : passwordForms(address)) replaceAll(shown, form, kHidden);
    return shown;
}

std::string scrubbedMessage(const std::string& text, const std::string& address) {
    std::string line = text;
    for (const std::string& form : passwordForms(address)) replaceAll(line, form, kHidden);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    replaceAll(line, "\n\t", " ");
    replaceAll(line, "\n", "; ");
    return line;
}

}  // namespace sscplan::appserver
