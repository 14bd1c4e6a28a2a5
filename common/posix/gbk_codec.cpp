/*
 * Converts between UTF-8 and GBK with iconv, passing the whole input through a fixed 4096-byte
 * buffer and appending each filled part before a final flush. A failure to open the converter or
 * to convert gives nullopt.
 */
#include "common/gbk_codec.h"

#include <iconv.h>

#include <cerrno>

namespace sscplan::detail {
namespace {

std::optional<std::string> convert(std::string_view bytes, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // E2BIG only means the buffer is full: its output is kept and the loop goes on with the
        // bytes left, while any other error ends in nullopt.
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            ok = false;
        }
        out.append(buffer, sizeof buffer - outLeft);
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> encodeGbk(std::string_view utf8) {
    return convert(utf8, "UTF-8", "GBK");
}

std::optional<std::string> decodeGbk(std::string_view gbk) { return convert(gbk, "GBK", "UTF-8"); }

}  // namespace sscplan::detail
