/*
 * Walks UTF-8 with a hand-written decoder that refuses malformed, overlong, surrogate and
 * out-of-range sequences; each walker treats a refused byte as a one-byte character. The number
 * readers fold full-width forms to ASCII first, then parse. The GBK functions wrap the platform
 * codec and refuse private-use characters in both directions.
 */
#include "common/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/gbk_codec.h"

namespace sscplan {
namespace {

// wchar_t is UTF-32 on Linux and UTF-16 on Windows, where a character beyond the BMP takes
// a surrogate pair.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

// Length of the UTF-8 sequence starting at `p`, or 0 when it is not a valid one.
std::size_t sequenceLength(std::string_view text, std::size_t p, char32_t* code) {
    const auto b0 = static_cast<unsigned char>(text[p]);
    if (b0 < 0x80) {
        *code = b0;
        return 1;
    }
    std::size_t len;
    char32_t value;
    // The lead byte's high bits give the length: 110xxxxx means two bytes, 1110xxxx three,
    // 11110xxx four; a continuation byte or 0xF8 and above starts nothing.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        value = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so nothing is read past the end.
    if (p + len > text.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[p + i]);
        if ((b & 0xC0) != 0x80) return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // Indexed by length, the smallest value each length may encode: C0 80 decodes to 0, which is
    // under 0x80, so that overlong form is refused.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return len;
}

// The only caller keeps values at or below U+10FFFF, so four bytes suffice; U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Whether the text holds a private-use character (U+E000..U+F8FF). Code page 936 gives
// such characters to GBK's user-defined areas and to a few unassigned codes (0xAAA1 is
// U+E000, and U+F8F5 is 0xFF); glibc's GBK has no form for any of them. Neither converter
// takes them, so that a text converts the same, or not at all, on both platforms.
bool holdsPrivateUse(std::string_view utf8) {
    std::size_t p = 0;
    while (p < utf8.size()) {
        char32_t c = 0;
        const std::size_t len = sequenceLength(utf8, p, &c);
        if (len != 0 && c >= 0xE000 && c <= 0xF8FF) return true;
        p += len == 0 ? 1 : len;
    }
    return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' ||
                                text[at] == '\n' || text[at] == '\v' || text[at] == '\f')) {
        ++at;
    }
    return at;
}

}  // namespace

std::string fullWidthToAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t p = 0;
    while (p < text.size()) {
        char32_t c = 0;
        std::size_t len = sequenceLength(text, p, &c);
        if (len == 0) {
            out += text[p++];
            continue;
        }
        if (c >= 0xFF01 && c <= 0xFF5E) {
            // U+FF01..U+FF5E map one to one onto '!'..'~': U+FF11 gives 0xFF11 - 0xFF01 + 0x21 =
            // 0x31, '1'.
            out += static_cast<char>(c - 0xFF01 + 0x21);
        } else if (c == 0x3000) {
            out += ' ';
        } else {
            out.append(text.substr(p, len));
        }
        p += len;
    }
    return out;
}

std::int64_t textToInt64(std::string_view text) {
    const std::string ascii = fullWidthToAscii(text);
    std::size_t p = skipBlanks(ascii, 0);
    bool negative = false;
    if (p < ascii.size() && (ascii[p] == '+' || ascii[p] == '-')) {
        negative = ascii[p] == '-';
        ++p;
    }
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // |INT64_MIN|
    std::uint64_t magnitude = 0;
    // Parsing stops at the first non-digit, so "12ab" gives 12 and a lone sign gives 0.
    for (; p < ascii.size() && isDigit(ascii[p]); ++p) {
        const auto digit = static_cast<std::uint64_t>(ascii[p] - '0');
        // Once another digit would pass 2^63, the magnitude stays at 2^63, which the sign step
        // turns into INT64_MIN or INT64_MAX.
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    if (negative) {
        return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                   : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::max()
                               : static_cast<std::int64_t>(magnitude);
}

std::int32_t textToInt(std::string_view text) {
    const std::int64_t value = textToInt64(text);
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

float textToFloat(std::string_view text) {
    const std::string ascii = fullWidthToAscii(text);
    std::size_t at = skipBlanks(ascii, 0);
    bool negative = false;
    if (at < ascii.size() && (ascii[at] == '+' || ascii[at] == '-')) {
        negative = ascii[at] == '-';
        ++at;
    }
    // The span handed to from_chars starts after the sign, which is applied afterwards, because
    // from_chars refuses a leading '+'.
    const std::size_t start = at;
    const std::size_t integerEnd = skipDigits(ascii, at);
    bool hasDigits = integerEnd > at;
    at = integerEnd;
    if (at < ascii.size() && ascii[at] == '.') {
        const std::size_t fractionEnd = skipDigits(ascii, at + 1);
        const bool hasFraction = fractionEnd > at + 1;
        // A lone "." with no digit on either side is not taken; "5." and ".5" are both numbers.
        if (hasDigits || hasFraction) at = fractionEnd;
        hasDigits = hasDigits || hasFraction;
    }
    if (!hasDigits) return 0.0F;
    if (at < ascii.size() && (ascii[at] == 'e' || ascii[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < ascii.size() && (ascii[exponent] == '+' || ascii[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t exponentEnd = skipDigits(ascii, exponent);
        // The exponent counts only with a digit after it: in "2e" or "2e+" the span ends before
        // the 'e', giving 2.
        if (exponentEnd > exponent) at = exponentEnd;
    }
    float value = 0.0F;
    const auto [end, error] =
        std::from_chars(ascii.data() + start, ascii.data() + at, value, std::chars_format::general);
    static_cast<void>(end);
    // Any from_chars error gives 0, such as result_out_of_range for "1e39", which is beyond the
    // float range.
    if (error != std::errc{}) return 0.0F;
    return negative ? -value : value;
}

std::string realToText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.13g", value);
    return buffer;
}

std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    const double integral = std::trunc(value);
    // Within ±9.2e18 the integral part fits int64; beyond that, fmod by 2^32 is exact and keeps
    // the same low 32 bits in a range that fits.
    if (integral >= -9.2e18 && integral <= 9.2e18) {
        return wrapToInt32(static_cast<std::int64_t>(integral));
    }
    const double wrapped = std::fmod(integral, 4294967296.0);
    return wrapToInt32(static_cast<std::int64_t>(wrapped));
}

std::int32_t wrapToInt32(std::int64_t value) {
    // Going through the unsigned types keeps the low 32 bits as two's complement: 4294967295 gives
    // -1, and 2147483648 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::optional<std::string> utf8ToGbk(std::string_view utf8) {
    if (holdsPrivateUse(utf8)) return std::nullopt;
    return detail::encodeGbk(utf8);
}

std::optional<std::string> gbkToUtf8(std::string_view gbk) {
    std::optional<std::string> utf8 = detail::decodeGbk(gbk);
    // Private-use characters are checked in the decoded UTF-8, so this direction refuses them just
    // as utf8ToGbk does before encoding.
    if (utf8 && holdsPrivateUse(*utf8)) return std::nullopt;
    return utf8;
}

std::vector<std::string> splitCharacters(std::string_view utf8) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < utf8.size()) {
        char32_t c = 0;
        std::size_t len = sequenceLength(utf8, p, &c);
        if (len == 0) len = 1;
        out.emplace_back(utf8.substr(p, len));
        p += len;
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    std::size_t p = 0;
    while (p < utf8.size()) {
        char32_t c = 0;
        std::size_t len = sequenceLength(utf8, p, &c);
        p += len == 0 ? 1 : len;
        ++count;
    }
    return count;
}

std::string characterSlice(std::string_view utf8, std::size_t first, std::size_t count) {
    std::string out;
    std::size_t index = 0;
    std::size_t p = 0;
    // npos is tested before first + count is formed, so an unbounded count cannot overflow; a
    // first past the end gives an empty text.
    while (p < utf8.size() && (count == std::string::npos || index < first + count)) {
        char32_t c = 0;
        std::size_t len = sequenceLength(utf8, p, &c);
        if (len == 0) len = 1;
        if (index >= first) out.append(utf8.substr(p, len));
        p += len;
        ++index;
    }
    return out;
}

std::wstring utf8ToWide(std::string_view utf8) {
    std::wstring out;
    std::size_t p = 0;
    while (p < utf8.size()) {
        char32_t c = 0;
        std::size_t len = sequenceLength(utf8, p, &c);
        if (len == 0) {
            c = 0xFFFD;
            len = 1;
        }
        // With 16-bit wchar_t, U+1F600 becomes D83D DE00: 0xF600 >> 10 is 0x3D and 0xF600 & 0x3FF
        // is 0x200.
        if (kWideIsUtf16 && c > 0xFFFF) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        p += len;
    }
    return out;
}

std::string wideToUtf8(std::wstring_view wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto c = static_cast<char32_t>(wide[i]);
        const bool pairs = kWideIsUtf16 && c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() &&
                           wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (pairs) {
            // A high surrogate followed by a low one is joined, D83D DE00 giving U+1F600; a lone
            // surrogate or a value past U+10FFFF becomes U+FFFD.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t p = 0;
    while (true) {
        const std::size_t hit = text.find(from, p);
        // An empty `from` stops at once and returns the text unchanged; otherwise find would keep
        // matching at p without advancing.
        if (from.empty() || hit == std::string_view::npos) break;
        out.append(text.substr(p, hit - p));
        out.append(to);
        // The search resumes after the match, so inserted text is never searched again and
        // overlaps do not count: "aaa" with "aa" to "b" gives "ba".
        p = hit + from.size();
    }
    out.append(text.substr(p));
    return out;
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::size_t p = 0;
    while (true) {
        const std::size_t hit =
            separator.empty() ? std::string_view::npos : text.find(separator, p);
        if (hit == std::string_view::npos) {
            // "a,b," with "," gives "a" and "b", but ",a" gives "" and "a"; an empty separator
            // gives the whole text as one piece.
            if (p < text.size()) pieces.emplace_back(text.substr(p));
            break;
        }
        pieces.emplace_back(text.substr(p, hit - p));
        p = hit + separator.size();
    }
    return pieces;
}

}  // namespace sscplan
