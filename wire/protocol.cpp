#include "wire/protocol.h"

#include <nettle/arcfour.h>

#include <algorithm>

namespace sscplan::protocol {
namespace {

// Percent encoding writes its two digits in upper case.
constexpr char kUpperHex[] = "0123456789ABCDEF";

arcfour_ctx keyed(std::string_view key) {
    arcfour_ctx ctx;
    const std::size_t keyLength = std::min<std::size_t>(key.size(), ARCFOUR_MAX_KEY_SIZE);
    arcfour_set_key(&ctx, keyLength, reinterpret_cast<const std::uint8_t*>(key.data()));
    return ctx;
}

std::string crypt(std::string_view data, arcfour_ctx ctx) {
    std::string out(data);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    arcfour_crypt(&ctx, out.size(), bytes, bytes);
    return out;
}

// RC4 under the fixed key, whose key schedule is made once: every message of the
// protocol goes through it at least once.
std::string rc4Fixed(std::string_view data) {
    static const arcfour_ctx schedule = keyed(fixedKey());
    return crypt(data, schedule);
}

// The base a selector names; a value outside the enumeration counts as decimal.
int radix(IntegerBase selector) {
    switch (selector) {
        case IntegerBase::kHex:
            return 16;
        case IntegerBase::kOctal:
            return 8;
        case IntegerBase::kBinary:
            return 2;
        case IntegerBase::kDecimal:
            break;
    }
    return 10;
}

}  // namespace

std::string rc4(std::string_view data, std::string_view key) {
    if (key.empty() || data.empty()) return std::string(data);
    return crypt(data, keyed(key));
}

std::int64_t parseInteger(std::string_view text, IntegerBase selector) {
    const int base = radix(selector);
    std::uint64_t sum = 0;
    std::uint64_t weight = 1;
    for (std::size_t i = text.size(); i-- > 0;) {
        const int digit = hexDigitValue(text[i]);
        if (digit >= 0 && digit < base) sum += static_cast<std::uint64_t>(digit) * weight;
        weight *= static_cast<std::uint64_t>(base);
    }
    return static_cast<std::int64_t>(sum);
}

std::string percentEncode(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                                b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kUpperHex[b >> 4];
            out += kUpperHex[b & 0x0F];
        }
    }
    return out;
}

bool percentDecode(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (text[p] != '%') {
            out += text[p];
            continue;
        }
        const int high = p + 1 < text.size() ? hexDigitValue(text[p + 1]) : -1;
        const int low = p + 2 < text.size() ? hexDigitValue(text[p + 2]) : -1;
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        p += 2;
    }
    return true;
}

std::string encodePayload(std::string_view escapedRequest, std::string_view callToken) {
    return bytesToHex(rc4(bytesToHex(rc4Fixed(escapedRequest)), callToken));
}

std::string encodeReplyData(std::string_view plainUtf8, std::int64_t rand) {
    return bytesToHex(rc4Fixed(bytesToHex(rc4(plainUtf8, responseKey(rand)))));
}

std::string encodeToken(std::string_view callToken) { return bytesToHex(rc4Fixed(callToken)); }

std::string decodeReplyData(std::string_view dataHex, std::int64_t rand) {
    const std::string inner = rc4Fixed(hexToBytes(dataHex));
    return rc4(hexToBytes(inner), responseKey(rand));
}

std::string decodeToken(std::string_view tokenHex) { return rc4Fixed(hexToBytes(tokenHex)); }

bool decodePayload(std::string_view payloadHex, std::string_view callToken,
                   std::string& escapedRequest) {
    escapedRequest.clear();
    if (payloadHex.size() % 2 != 0 || !isHexText(payloadHex) || callToken.empty()) {
        return false;
    }
    // Decipher the outer layer byte by byte so that a wrong candidate token is given up
    // at its first byte that is no hexadecimal digit.
    arcfour_ctx ctx = keyed(callToken);
    std::string innerHex(payloadHex.size() / 2, '\0');
    for (std::size_t p = 0; p < payloadHex.size(); p += 2) {
        std::uint8_t b = static_cast<std::uint8_t>(hexDigitValue(payloadHex[p]) * 16 +
                                                   hexDigitValue(payloadHex[p + 1]));
        arcfour_crypt(&ctx, 1, &b, &b);
        if (hexDigitValue(static_cast<char>(b)) < 0) return false;
        innerHex[p / 2] = static_cast<char>(b);
    }
    if (innerHex.size() % 2 != 0) return false;
    escapedRequest = rc4Fixed(hexToBytes(innerHex));
    return true;
}

}  // namespace sscplan::protocol
