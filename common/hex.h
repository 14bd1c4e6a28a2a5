#pragma once

#include <string>
#include <string_view>

// Hexadecimal text of bytes, as the wire format, the token keys, the digests and the
// update keys write it.

namespace sscplan {

enum class HexLetters { Upper, Lower };

// Each byte as two hexadecimal digits, with letters of the given case.
std::string bytesToHex(std::string_view bytes, HexLetters letters = HexLetters::Upper);

// Two characters at a time from the start (a last single character on its own), each
// group read in base 16 (either case) and its low byte appended. A character that is no
// digit of the base counts as 0.
std::string hexToBytes(std::string_view text);

// Whether every character is a hexadecimal digit (either case).
bool isHexText(std::string_view text);

// The value of one hexadecimal digit (either case); -1 for any other character.
int hexDigitValue(char c);

}  // namespace sscplan
