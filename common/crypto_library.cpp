#include "common/crypto_library.h"

#include <gcrypt.h>

#include <cstdio>
#include <cstdlib>

namespace sscplan {
namespace {

bool initialise() {
    // MD5 and RC4 are fixed by the protocol, not chosen for strength: a host that puts
    // libgcrypt into FIPS mode must not take them away.
    gcry_control(GCRYCTL_NO_FIPS_MODE, 0);
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
        std::fprintf(stderr, "libgcrypt %s or newer is needed, %s was found\n", GCRYPT_VERSION,
                     gcry_check_version(nullptr));
        std::abort();
    }
    // No secret here outlives its call, and locked memory would need privileges.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
}

}  // namespace

void ensureCryptoLibrary() {
    // A function-local static is initialised once, and other threads wait for it.
    static const bool initialised = initialise();
    (void)initialised;
}

void cryptoLibraryFailure(const char* operation, unsigned int error) {
    std::fprintf(stderr, "libgcrypt: %s failed: %s\n", operation, gcry_strerror(error));
    std::abort();
}

}  // namespace sscplan
