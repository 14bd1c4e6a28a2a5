/*
 * Decodes an HTTP body with zlib. It tries the zlib-wrapped format first, then the bare deflate
 * stream, and stops once the output passes a byte cap. It also checks whether a Content-Encoding
 * value names the deflate coding.
 */
#include "platform/deflate_body.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace sscplan {
namespace {

// NotThisFormat means zlib rejected the data before producing any byte, so the other format is
// worth trying. Bad covers every other failure, an output over the cap included.
enum class Outcome { Whole, NotThisFormat, Bad };

Outcome inflateAs(int windowBits, const std::string& coded, std::size_t limit, std::string& plain) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return Outcome::Bad;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
    stream.avail_in = static_cast<uInt>(coded.size());
    char buffer[16384];
    int result = Z_OK;
    // Output may pass the limit by up to one buffer before the loop stops. For example, with a
    // limit of 20000, two chunks of 16384 give 32768, and the call ends as Bad.
    while (result == Z_OK && plain.size() <= limit) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        plain.append(buffer, sizeof buffer - stream.avail_out);
    }
    // Read before inflateEnd releases the stream's state.
    const bool nothingOut = stream.total_out == 0;
    inflateEnd(&stream);
    if (result == Z_STREAM_END && plain.size() <= limit) return Outcome::Whole;
    // Z_BUF_ERROR: the input ended before the stream did.
    return result == Z_DATA_ERROR && nothingOut ? Outcome::NotThisFormat : Outcome::Bad;
}

}  // namespace

std::optional<std::string> inflateDeflateBody(const std::string& coded, std::size_t limit) {
    // MAX_WBITS expects the zlib header and checksum. The negated value makes zlib read a raw
    // deflate stream.
    for (const int windowBits : {MAX_WBITS, -MAX_WBITS}) {
        std::string plain;
        switch (inflateAs(windowBits, coded, limit, plain)) {
            case Outcome::Whole:
                return plain;
            case Outcome::NotThisFormat:
                continue;
            case Outcome::Bad:
                return std::nullopt;
        }
    }
    // Reached only when both formats answered NotThisFormat.
    return std::nullopt;
}

bool namesDeflate(const std::string& contentEncoding) {
    std::string value;
    for (const char c : contentEncoding) {
        // Whitespace anywhere is dropped and letters are lowered, so " Deflate " matches, while
        // "gzip, deflate" keeps its comma and does not.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            value += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return value == "deflate";
}

}  // namespace sscplan
