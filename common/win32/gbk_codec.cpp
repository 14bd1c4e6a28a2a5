#include "common/gbk_codec.h"

#include <windows.h>

namespace sscplan::detail {
namespace {

constexpr UINT kGbkCodePage = 936;

// UTF-16 of bytes in a code page; nullopt on any byte sequence the code page does not have.
std::optional<std::wstring> toWide(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int length =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return wide;
}

// Bytes in a code page of UTF-16 text; nullopt when a character has no exact form there
// (no look-alike stands in for it, and no default character either).
std::optional<std::string> fromWide(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    // UTF-8 takes neither flag nor default character.
    const bool exact = codePage != CP_UTF8;
    const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultAt = exact ? &usedDefault : nullptr;
    const int length = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0,
                                             nullptr, usedDefaultAt);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), length, nullptr,
                          usedDefaultAt);
    if (usedDefault) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> encodeGbk(std::string_view utf8) {
    const std::optional<std::wstring> wide = toWide(CP_UTF8, utf8);
    if (!wide) return std::nullopt;
    return fromWide(kGbkCodePage, *wide);
}

std::optional<std::string> decodeGbk(std::string_view gbk) {
    const std::optional<std::wstring> wide = toWide(kGbkCodePage, gbk);
    if (!wide) return std::nullopt;
    return fromWide(CP_UTF8, *wide);
}

}  // namespace sscplan::detail
