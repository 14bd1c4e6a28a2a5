/*
 * Checks and percent-encodes page addresses from the server. isWebPageAddress accepts a
 * lowercase-compared http or https scheme followed by a non-empty host part with no character that
 * needsEncoding flags. encodedWebAddress encodes exactly those characters, so its output passes
 * the character check.
 */
#include "client/web_address.h"

#include <algorithm>
#include <cctype>

#include "common/hex.h"

namespace sscplan {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char wanted, char given) {
               // Only the text is lowered, so every prefix passed in must already be lowercase.
               return std::tolower(static_cast<unsigned char>(given)) == wanted;
           });
}

// A character an address carries only percent-encoded: space, controls, bytes beyond ASCII
// and the few printable ones no URL holds as they are.
bool needsEncoding(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The range covers space (0x20), every control byte, DEL (0x7F) and every byte of a multi-byte
    // UTF-8 character.
    return byte <= 0x20 || byte >= 0x7F ||
           std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos;
}

}  // namespace

bool isWebPageAddress(std::string_view address) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (!startsWithNoCase(address, scheme)) continue;
        const std::string_view rest = address.substr(scheme.size());
        if (std::any_of(rest.begin(), rest.end(), needsEncoding)) return false;
        return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
    }
    return false;
}

std::string encodedWebAddress(std::string_view address) {
    std::string encoded;
    encoded.reserve(address.size());
    for (const char c : address) {
        if (!needsEncoding(c)) {
            encoded += c;
            continue;
        }
        encoded += '%';
        // Each byte is encoded on its own, so a space becomes "%" followed by the hex of 0x20, and
        // a three-byte UTF-8 character becomes three %XX groups.
        encoded += bytesToHex(std::string_view(&c, 1));
    }
    return encoded;
}

}  // namespace sscplan
