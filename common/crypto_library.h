#pragma once

// libgcrypt, the project's one source of digests, ciphers, signatures and key randomness.

namespace sscplan {

// Initialises libgcrypt on the first call in the process (any thread; later calls return
// at once). Every use of libgcrypt comes after it.
void ensureCryptoLibrary();

// Ends the process with a message naming the operation: for libgcrypt failures that only a
// broken installation or an exhausted memory can cause.
[[noreturn]] void cryptoLibraryFailure(const char* operation, unsigned int error);

}  // namespace sscplan
