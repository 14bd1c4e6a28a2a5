#include "appserver/store_address.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

#include "wire/protocol.h"

namespace sscplan::appserver {
namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};
constexpr const char* kHidden = "***";

// A password shorter than this, found in a message, is not replaced but the message is
// withheld: "***" standing where a short word stood would tell the word.
constexpr std::size_t kShortestReplaced = 8;
constexpr const char* kWithheld =
    "the database's message is withheld: it may show the password of the address";
constexpr const char* kUnreadable = "(an address libpq cannot read)";

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// The address as libpq reads it; null when libpq cannot read it.
Options parsed(const std::string& address) {
    return Options(PQconninfoParse(address.c_str(), nullptr), &PQconninfoFree);
}

std::string_view schemeOf(std::string_view address) {
    for (std::string_view scheme : kSchemes) {
        if (address.starts_with(scheme)) return scheme;
    }
    return {};
}

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string percentEncoded(std::string_view text, std::string_view alsoPlain = {}) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (unreserved(c) || alsoPlain.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// %XX decoded as libpq decodes a URI's parts; the text as it is when it holds a bad escape
// (which libpq refuses, so that no connection is made with it).
std::string percentDecoded(std::string_view text) {
    std::string out;
    return protocol::percentDecode(text, out) ? out : std::string(text);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t to = text.find(separator, from);
        parts.push_back(text.substr(from, to == std::string_view::npos ? to : to - from));
        if (to == std::string_view::npos) return parts;
        from = to + 1;
    }
}

// Every password written in a URI, decoded: libpq ends the user part at the first
// '@' before any '/', the password at the first ':' in it, and reads every password=
// of the query (the last one wins, but the others are secrets too).
void addUriPasswords(std::string_view address, std::vector<std::string>& forms) {
    const std::string_view rest = address.substr(schemeOf(address).size());
    const std::size_t stop = rest.find_first_of("@/");
    std::size_t hostStart = 0;
    if (stop != std::string_view::npos && rest[stop] == '@') {
        const std::string_view userinfo = rest.substr(0, stop);
        if (const std::size_t colon = userinfo.find(':'); colon != std::string_view::npos) {
            forms.push_back(percentDecoded(userinfo.substr(colon + 1)));
        }
        hostStart = stop + 1;
    }
    const std::size_t query = rest.find('?', hostStart);
    if (query == std::string_view::npos) return;
    for (std::string_view pair : split(rest.substr(query + 1), '&')) {
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos ||
            percentDecoded(pair.substr(0, equals)) != "password") {
            continue;
        }
        forms.push_back(percentDecoded(pair.substr(equals + 1)));
    }
}

// Every password= value of a key=value address, read as libpq reads one (a value is a
// word, or quoted with '...' and backslash escapes), so that a repeated key is seen too.
void addKeywordPasswords(std::string_view address, std::vector<std::string>& forms) {
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < address.size() && std::isspace(static_cast<unsigned char>(address[at]))) ++at;
    };
    while (true) {
        skipSpace();
        if (at >= address.size()) return;
        const std::size_t keyStart = at;
        while (at < address.size() && address[at] != '=' &&
               !std::isspace(static_cast<unsigned char>(address[at]))) {
            ++at;
        }
        const std::string_view key = address.substr(keyStart, at - keyStart);
        skipSpace();
        if (at >= address.size() || address[at] != '=') return;
        ++at;
        skipSpace();
        const bool quoted = at < address.size() && address[at] == '\'';
        if (quoted) ++at;
        const std::size_t valueStart = at;
        std::string value;
        while (at < address.size()) {
            const char c = address[at];
            if (quoted ? c == '\'' : std::isspace(static_cast<unsigned char>(c))) break;
            if (c == '\\' && at + 1 < address.size()) ++at;
            value += address[at++];
        }
        if (key == "password") {
            forms.emplace_back(address.substr(valueStart, at - valueStart));
            forms.push_back(std::move(value));
        }
        if (quoted) ++at;
    }
}

// Every password of `address` as written and as read, longest first (a message may show
// any of them, each character as it is or percent-encoded).
std::vector<std::string> passwordForms(const std::string& address, const Options& options) {
    std::vector<std::string> forms;
    if (schemeOf(address).empty()) {
        addKeywordPasswords(address, forms);
    } else {
        addUriPasswords(address, forms);
    }
    for (auto* option = options.get(); option && option->keyword; ++option) {
        if (std::string_view(option->keyword) == "password" && option->val) {
            forms.emplace_back(option->val);
        }
    }
    std::erase(forms, std::string());
    std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

// Where the text from `at` that reads as `secret` ends, each character as it is or as %XX
// in either case; npos when it does not read so.
std::size_t secretEnd(std::string_view text, std::size_t at, std::string_view secret) {
    if (secret.empty()) return at;
    std::string escaped;
    if (at + 2 < text.size() && text[at] == '%' &&
        protocol::percentDecode(text.substr(at, 3), escaped) && escaped[0] == secret[0]) {
        const std::size_t end = secretEnd(text, at + 3, secret.substr(1));
        if (end != std::string_view::npos) return end;
    }
    if (at < text.size() && text[at] == secret[0]) return secretEnd(text, at + 1, secret.substr(1));
    return std::string_view::npos;
}

bool wordCharacter(std::string_view text, std::size_t at) {
    return at < text.size() && std::isalnum(static_cast<unsigned char>(text[at]));
}

// Hides every showing of `secret` in `line`; false when the secret is too short to be
// hidden without telling it and `line` shows it as a word of its own.
bool hidden(std::string& line, const std::string& secret) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        const std::size_t end = secretEnd(line, at, secret);
        if (end == std::string_view::npos) continue;
        const std::size_t length = end - at;
        if (secret.size() >= kShortestReplaced) {
            line.replace(at, length, kHidden);
            at += std::string_view(kHidden).size() - 1;
        } else if ((at == 0 || !wordCharacter(line, at - 1)) && !wordCharacter(line, at + length)) {
            return false;
        }
    }
    return true;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::string option(const Options& options, std::string_view keyword) {
    for (auto* it = options.get(); it && it->keyword; ++it) {
        if (keyword == it->keyword && it->val) return it->val;
    }
    return {};
}

struct Netloc {
    std::string text;
    bool withPorts = false;
};

// The netloc of a URI for libpq's host and port lists; empty when a host is a socket
// directory, which is then given in the query.
Netloc netloc(const std::string& hosts, const std::string& ports) {
    Netloc out;
    if (hosts.empty() || hosts.find('/') != std::string::npos) return out;
    const auto hostList = split(hosts, ',');
    out.withPorts = !ports.empty() && split(ports, ',').size() == hostList.size();
    const auto portList = split(ports, ',');
    for (std::size_t i = 0; i < hostList.size(); ++i) {
        if (i > 0) out.text += ',';
        const std::string host = percentEncoded(hostList[i], ":");
        out.text += host.find(':') != std::string::npos ? "[" + host + "]" : host;
        if (out.withPorts && !portList[i].empty()) {
            out.text.append(":").append(percentEncoded(portList[i]));
        }
    }
    return out;
}

std::string shownUri(std::string_view scheme, const Options& options) {
    const std::string user = option(options, "user");
    const bool hasPassword = !option(options, "password").empty();
    std::string shown(scheme);
    if (!user.empty() || hasPassword) {
        shown += percentEncoded(user);
        if (hasPassword) shown.append(":").append(kHidden);
        shown += '@';
    }
    const Netloc location = netloc(option(options, "host"), option(options, "port"));
    shown += location.text;
    const std::string dbname = option(options, "dbname");
    if (!dbname.empty()) shown.append("/").append(percentEncoded(dbname));
    std::vector<std::string> query;
    for (auto* it = options.get(); it && it->keyword; ++it) {
        const std::string_view keyword = it->keyword;
        const bool shownAbove = keyword == "user" || keyword == "password" || keyword == "dbname" ||
                                (keyword == "host" && !location.text.empty()) ||
                                (keyword == "port" && location.withPorts);
        if (it->val && !shownAbove) {
            query.push_back(std::string(keyword) + "=" + percentEncoded(it->val, "/"));
        }
    }
    for (std::size_t i = 0; i < query.size(); ++i) shown.append(i ? "&" : "?").append(query[i]);
    return shown;
}

std::string shownKeywords(const Options& options) {
    std::string shown;
    for (auto* it = options.get(); it && it->keyword; ++it) {
        if (!it->val) continue;
        const bool password = std::string_view(it->keyword) == "password";
        std::string value = password ? kHidden : it->val;
        if (!password && (value.empty() || value.find_first_of(" \t\n'\\") != std::string::npos)) {
            std::string quoted = "'";
            for (char c : value) {
                if (c == '\'' || c == '\\') quoted += '\\';
                quoted += c;
            }
            value = quoted + "'";
        }
        if (!shown.empty()) shown += ' ';
        shown.append(it->keyword).append("=").append(value);
    }
    return shown;
}

}  // namespace

bool isPostgresAddress(const std::string& address) { return !schemeOf(address).empty(); }

std::string displayAddress(const std::string& address) {
    const std::string_view scheme = schemeOf(address);
    const Options options = parsed(address);
    if (!options) return scheme.empty() ? address : std::string(scheme) + kUnreadable;
    return scheme.empty() ? shownKeywords(options) : shownUri(scheme, options);
}

std::string scrubbedMessage(const std::string& text, const std::string& address) {
    const Options options = parsed(address);
    // libpq's complaint about an address it cannot read quotes the address.
    if (!options) return kWithheld;
    std::string line = text;
    for (const std::string& form : passwordForms(address, options)) {
        if (!hidden(line, form)) return kWithheld;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    replaceAll(line, "\n\t", " ");
    replaceAll(line, "\n", "; ");
    return line;
}

}  // namespace sscplan::appserver
