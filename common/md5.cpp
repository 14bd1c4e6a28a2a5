/*
 * Hashes the bytes with libgcrypt's MD5 once the library is set up, and returns the 16-byte digest
 * as 32 lowercase hexadecimal digits.
 */
#include "common/md5.h"

#include <gcrypt.h>

#include "common/crypto_library.h"
#include "common/hex.h"

namespace sscplan {

std::string md5Hex(std::string_view bytes) {
    ensureCryptoLibrary();
    constexpr std::size_t kDigestBytes = 16;
    char digest[kDigestBytes];
    gcry_md_hash_buffer(GCRY_MD_MD5, digest, bytes.data(), bytes.size());
    return bytesToHex(std::string_view(digest, sizeof digest), HexLetters::Lower);
}

}  // namespace sscplan
