/*
 * Converts between bytes and hexadecimal text, two digits per byte with the high nibble first.
 * Reading is lenient: digits that are not hex count as 0, and a lone last digit becomes a byte of
 * its own.
 */
#include "common/hex.h"

#include <algorithm>

namespace sscplan {

std::string bytesToHex(std::string_view bytes, HexLetters letters) {
    const char* digits = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    char* at = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *at++ = digits[b >> 4];
        *at++ = digits[b & 0x0F];
    }
    return out;
}

std::string hexToBytes(std::string_view text) {
    // A character that is no hexadecimal digit counts as 0, as the protocol's integer
    // reader takes it.
    const auto digit = [](char c) { return std::max(hexDigitValue(c), 0); };
    // An odd length rounds up, and the lone last digit is a whole byte: "abc" gives 0xAB then
    // 0x0C.
    std::string out((text.size() + 1) / 2, '\0');
    for (std::size_t p = 0; p < text.size(); p += 2) {
        const int value =
            p + 1 < text.size() ? digit(text[p]) * 16 + digit(text[p + 1]) : digit(text[p]);
        out[p / 2] = static_cast<char>(value);
    }
    return out;
}

bool isHexText(std::string_view text) {
    // The empty text counts as hex text.
    return std::all_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c) >= 0; });
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace sscplan
