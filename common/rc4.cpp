#include "common/rc4.h"

#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/crypto_library.h"

namespace sscplan {
namespace {

// libgcrypt refuses ARCFOUR keys shorter than 40 bits.
constexpr std::size_t kShortestKey = 5;
constexpr std::size_t kLongestScheduledKey = 256;

}  // namespace

Rc4Cipher::Rc4Cipher() {
    ensureCryptoLibrary();
    const gcry_error_t error =
        gcry_cipher_open(&handle_, GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM, 0);
    if (error != 0) cryptoLibraryFailure("opening RC4", error);
}

Rc4Cipher::~Rc4Cipher() { gcry_cipher_close(handle_); }

void Rc4Cipher::setKey(std::string_view key) {
    if (key.empty()) throw std::invalid_argument("RC4 needs a key of 1 byte or more");
    key = key.substr(0, kLongestScheduledKey);
    // The key schedule reads the key cyclically, so a short key repeated whole until it
    // is long enough schedules exactly as the key itself: "0" as "00000", "ab" as "ababab".
    std::array<char, 2 * kShortestKey> repeated;
    if (key.size() < kShortestKey) {
        std::size_t length = 0;
        while (length < kShortestKey) {
            std::copy(key.begin(), key.end(), repeated.begin() + length);
            length += key.size();
        }
        key = std::string_view(repeated.data(), length);
    }
    const gcry_error_t error = gcry_cipher_setkey(handle_, key.data(), key.size());
    if (error != 0) cryptoLibraryFailure("keying RC4", error);
}

void Rc4Cipher::restart() {
    // libgcrypt keeps the scheduled state beside the running one and resets to it.
    const gcry_error_t error = gcry_cipher_reset(handle_);
    if (error != 0) cryptoLibraryFailure("restarting RC4", error);
}

void Rc4Cipher::apply(char* bytes, std::size_t count) {
    if (count == 0) return;
    const gcry_error_t error = gcry_cipher_encrypt(handle_, bytes, count, nullptr, 0);
    if (error != 0) cryptoLibraryFailure("RC4", error);
}

}  // namespace sscplan
