#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Ed25519 signatures of update files. The signed message binds the platform and the offered
// version to the file's bytes (through their SHA-512), so a build signed as one version cannot
// be offered as another, nor a program of one platform to the other (every client asks the
// same server):
//
//   "sscplan-update" NUL platform NUL version NUL SHA-512(file-bytes)
//
// The platform is "linux" or "windows". The version text holds no NUL (a version with one is
// never signed nor accepted).
//
// Text forms, each one line with an optional line end ("\n" or "\r\n") and nothing else;
// the digits are hexadecimal, lower-case or upper-case:
//   private key file  64 digits (the 32-byte Ed25519 secret seed)
//   public key file   64 digits (the 32-byte public key)
//   signature file    the platform, one space, 128 digits (the 64-byte signature), e.g.
//                     "windows 3fa0...", at the update address + ".sig"

namespace sscplan {

using UpdatePrivateKey = std::array<std::uint8_t, 32>;
using UpdatePublicKey = std::array<std::uint8_t, 32>;
using UpdateSignature = std::array<std::uint8_t, 64>;

enum class UpdatePlatform { kLinux, kWindows };

// "linux" or "windows", the platform's word in the signed message and the signature file.
std::string_view updatePlatformName(UpdatePlatform platform);
// The platform a word names (exactly as updatePlatformName writes it); nullopt otherwise.
std::optional<UpdatePlatform> parseUpdatePlatform(std::string_view name);

// The platform this build runs on, the only one whose updates it accepts.
constexpr UpdatePlatform thisUpdatePlatform() {
#ifdef _WIN32
    return UpdatePlatform::kWindows;
#else
    return UpdatePlatform::kLinux;
#endif
}

// A signature file's content: the platform the signer named and the signature.
struct PlatformSignature {
    UpdatePlatform platform;
    UpdateSignature signature;
    bool operator==(const PlatformSignature&) const = default;
};

// The bytes that a signature covers; nullopt when the version holds a NUL.
std::optional<std::string> signedUpdateMessage(UpdatePlatform platform, std::string_view version,
                                               std::string_view fileBytes);

// A fresh private key from libgcrypt's strongest random source, seeded by the system's.
UpdatePrivateKey generateUpdatePrivateKey();

UpdatePublicKey updatePublicKeyOf(const UpdatePrivateKey& privateKey);

// nullopt when the version holds a NUL.
std::optional<UpdateSignature> signUpdate(const UpdatePrivateKey& privateKey,
                                          UpdatePlatform platform, std::string_view version,
                                          std::string_view fileBytes);

bool verifyUpdate(const UpdatePublicKey& publicKey, UpdatePlatform platform,
                  std::string_view version, std::string_view fileBytes,
                  const UpdateSignature& signature);

// The text forms above; the parsers give nullopt for anything else.
std::string keyText(const std::array<std::uint8_t, 32>& key);
std::string signatureText(const PlatformSignature& signature);
std::optional<std::array<std::uint8_t, 32>> parseKeyText(std::string_view text);
// The form without a platform (128 digits alone) is refused like any other malformed text.
std::optional<PlatformSignature> parseSignatureText(std::string_view text);

}  // namespace sscplan
