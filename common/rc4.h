#pragma once

#include <cstddef>
#include <string_view>

struct gcry_cipher_handle;

namespace sscplan {

// The RC4 stream cipher (libgcrypt's ARCFOUR) under one key schedule, which it keeps: it
// can go back to the start of its stream without scheduling the key again. One thread at
// a time.
class Rc4Cipher {
  public:
    Rc4Cipher();
    explicit Rc4Cipher(std::string_view key) : Rc4Cipher() { setKey(key); }
    ~Rc4Cipher();
    Rc4Cipher(const Rc4Cipher&) = delete;
    Rc4Cipher& operator=(const Rc4Cipher&) = delete;

    // Schedules the key (1 byte or more; only the first 256 take part, as in every RC4)
    // and starts its stream. An empty key throws std::invalid_argument.
    void setKey(std::string_view key);

    // Back to the first byte of the current key's stream.
    void restart();

    // Enciphers the bytes in place, which also deciphers them, going on in the stream.
    void apply(char* bytes, std::size_t count);

  private:
    gcry_cipher_handle* handle_ = nullptr;
};

}  // namespace sscplan
