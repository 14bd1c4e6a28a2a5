/*
 * Signs and verifies update files with Ed25519 through libgcrypt, and reads and writes the hex
 * texts of keys and signatures. The signed message joins a domain string, the platform name, the
 * version and the file's SHA-512 with NUL bytes, so one signature binds all of them. Keys,
 * messages and signatures are handed to libgcrypt as S-expressions made by built(). A signature is
 * kept as 64 bytes, R then S. Verification refuses an S not below the group order before libgcrypt
 * checks the rest.
 */
#include "update/update_signature.h"

#include <gcrypt.h>

#include <algorithm>
#include <memory>

#include "common/crypto_library.h"
#include "common/hex.h"

namespace sscplan {
namespace {

// Leads every signed message. Changing it makes every existing signature fail to verify.
constexpr std::string_view kMessageDomain = "sscplan-update";
// The order L of Ed25519's group, little-endian as a signature's S. libgcrypt also accepts an
// S of L or more, which RFC 8032 refuses: S and S + L would both pass for one signature.
constexpr std::array<std::uint8_t, 32> kGroupOrder = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// True only when S, bytes 32..63 of the signature, is strictly below the group order. An S equal
// to it gives false.
bool isReducedScalar(const UpdateSignature& signature) {
    // Compared from the most significant byte down.
    for (std::size_t i = kGroupOrder.size(); i-- > 0;) {
        // i runs from 31 down to 0. The first byte that differs from the order decides the result;
        // lower bytes are never looked at.
        const std::uint8_t s = signature[32 + i];
        if (s != kGroupOrder[i]) return s < kGroupOrder[i];
    }
    return false;
}

// libgcrypt takes the signed message inside an S-expression, whose pieces hold at most 64 KiB:
// the message carries the file's SHA-512 rather than the file itself.
constexpr std::size_t kFileDigestBytes = 64;

// Pure Ed25519 (RFC 8032) in libgcrypt's terms: a key names the curve with the "eddsa"
// flag, the private key is the 32-byte seed "d", the public key the encoded point "q".
constexpr char kPrivateKeyForm[] = "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))";
constexpr char kPublicKeyForm[] = "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))";
constexpr char kMessageForm[] = "(data (flags eddsa) (hash-algo sha512) (value %b))";
// R and S are each 32 bytes, matching the two halves of UpdateSignature.
constexpr char kSignatureForm[] = "(sig-val (eddsa (r %b) (s %b)))";

// The deleter lets Sexp release libgcrypt's S-expression when it goes out of scope on every path.
struct SexpRelease {
    void operator()(gcry_sexp* sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpRelease>;

// Builds an S-expression whose every argument is a byte string ("%b"); empty when libgcrypt
// refuses it.
template <typename... Pieces>
Sexp built(const char* form, Pieces... pieces) {
    constexpr std::size_t kCount = sizeof...(Pieces);
    // views, lengths and data must stay alive until gcry_sexp_build_array returns, because
    // `arguments` points into them.
    const std::array<std::string_view, kCount> views{pieces...};
    std::array<int, kCount> lengths{};
    std::array<const char*, kCount> data{};
    // Each "%b" takes a pointer to its length and a pointer to its bytes' address.
    std::array<void*, 2 * kCount> arguments{};
    for (std::size_t i = 0; i < kCount; ++i) {
        lengths[i] = static_cast<int>(views[i].size());
        data[i] = views[i].data();
        arguments[2 * i] = &lengths[i];
        arguments[2 * i + 1] = &data[i];
    }
    gcry_sexp_t sexp = nullptr;
    // A non-zero code is a refusal and gives an empty Sexp, which callers test before use.
    if (gcry_sexp_build_array(&sexp, nullptr, form, arguments.data()) != 0) return nullptr;
    return Sexp(sexp);
}

Sexp messageOf(std::string_view message) { return built(kMessageForm, message); }

// The bytes of the value of `name` in `sexp`, when it holds exactly N of them.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> bytesNamed(gcry_sexp_t sexp, const char* name) {
    // Finds the first sublist named `name`. Element 1 of that sublist is its value.
    const Sexp token(gcry_sexp_find_token(sexp, name, 0));
    if (!token) return std::nullopt;
    std::size_t length = 0;
    const char* data = gcry_sexp_nth_data(token.get(), 1, &length);
    // A value of another length, such as 31 bytes for r, gives empty rather than a padded array.
    if (data == nullptr || length != N) return std::nullopt;
    std::array<std::uint8_t, N> bytes{};
    std::copy(data, data + N, bytes.begin());
    return bytes;
}

// The view points into `bytes`, so the array must outlive any S-expression build that uses it.
std::string_view textOf(const std::array<std::uint8_t, 32>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

template <std::size_t N>
std::string toHexLine(const std::array<std::uint8_t, N>& bytes) {
    // Upper-case digits are lowered, so a 32-byte key always gives 64 lowercase digits followed by
    // "\n".
    std::string text = bytesToHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text + "\n";
}

// Drops a single "\r\n" or "\n". Other trailing whitespace stays and makes the hex parse fail.
std::string_view withoutLineEnd(std::string_view text) {
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with("\n")) {
        text.remove_suffix(1);
    }
    return text;
}

// N bytes from exactly 2N hexadecimal digits.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> fromHex(std::string_view text) {
    // The length is checked first, so hexToBytes yields exactly N bytes. For example, 63 digits
    // fail for N = 32.
    if (text.size() != 2 * N || !isHexText(text)) return std::nullopt;
    const std::string bytes = hexToBytes(text);
    std::array<std::uint8_t, N> result{};
    std::copy(bytes.begin(), bytes.end(), result.begin());
    return result;
}

}  // namespace

std::string_view updatePlatformName(UpdatePlatform platform) {
    switch (platform) {
        case UpdatePlatform::kLinux:
            return "linux";
        case UpdatePlatform::kWindows:
            return "windows";
    }
    // Reached only for a value outside the enum. The empty name it returns matches neither
    // platform in parseUpdatePlatform.
    return {};
}

// The match is exact and case-sensitive, so "Linux" is refused.
std::optional<UpdatePlatform> parseUpdatePlatform(std::string_view name) {
    for (const UpdatePlatform platform : {UpdatePlatform::kLinux, UpdatePlatform::kWindows}) {
        if (name == updatePlatformName(platform)) return platform;
    }
    return std::nullopt;
}

std::optional<std::string> signedUpdateMessage(UpdatePlatform platform, std::string_view version,
                                               std::string_view fileBytes) {
    // NUL separates the fields, so a version containing one is refused rather than signed
    // ambiguously.
    if (version.find('\0') != std::string_view::npos) return std::nullopt;
    ensureCryptoLibrary();
    std::string digest(kFileDigestBytes, '\0');
    // Hashing keeps the message a fixed size whatever the file's size: domain, platform and
    // version plus 64 digest bytes.
    gcry_md_hash_buffer(GCRY_MD_SHA512, digest.data(), fileBytes.data(), fileBytes.size());
    // The message is laid out as domain, NUL, platform name, NUL, version, NUL, then the digest
    // bytes.
    std::string message(kMessageDomain);
    message += '\0';
    message += updatePlatformName(platform);
    message += '\0';
    message += version;
    message += '\0';
    message += digest;
    return message;
}

UpdatePrivateKey generateUpdatePrivateKey() {
    ensureCryptoLibrary();
    UpdatePrivateKey key{};
    // The private key is the 32-byte seed, drawn at libgcrypt's strongest random level.
    gcry_randomize(key.data(), key.size(), GCRY_VERY_STRONG_RANDOM);
    return key;
}

UpdatePublicKey updatePublicKeyOf(const UpdatePrivateKey& privateKey) {
    ensureCryptoLibrary();
    const Sexp key = built(kPrivateKeyForm, textOf(privateKey));
    gcry_ctx_t curve = nullptr;
    // A key libgcrypt cannot turn into a curve context is reported through cryptoLibraryFailure.
    if (!key || gcry_mpi_ec_new(&curve, key.get(), nullptr) != 0) {
        cryptoLibraryFailure("reading an Ed25519 key", GPG_ERR_BAD_SECKEY);
    }
    // "q@eddsa" is the encoded public point, computed from the seed.
    gcry_mpi_t point = gcry_mpi_ec_get_mpi("q@eddsa", curve, 1);
    unsigned int bits = 0;
    const void* encoded = point != nullptr ? gcry_mpi_get_opaque(point, &bits) : nullptr;
    UpdatePublicKey publicKey{};
    // The encoded point must be exactly 256 bits; any other size is reported as a failure.
    const bool whole = encoded != nullptr && bits == 8 * publicKey.size();
    if (whole) {
        const auto* bytes = static_cast<const std::uint8_t*>(encoded);
        std::copy(bytes, bytes + publicKey.size(), publicKey.begin());
    }
    // Point and curve are released on both paths, before the size check reports anything.
    gcry_mpi_release(point);
    gcry_ctx_release(curve);
    if (!whole) cryptoLibraryFailure("deriving an Ed25519 public key", GPG_ERR_BAD_SECKEY);
    return publicKey;
}

std::optional<UpdateSignature> signUpdate(const UpdatePrivateKey& privateKey,
                                          UpdatePlatform platform, std::string_view version,
                                          std::string_view fileBytes) {
    const std::optional<std::string> message = signedUpdateMessage(platform, version, fileBytes);
    if (!message) return std::nullopt;
    ensureCryptoLibrary();
    const Sexp key = built(kPrivateKeyForm, textOf(privateKey));
    const Sexp data = messageOf(*message);
    gcry_sexp_t signed_ = nullptr;
    // Any libgcrypt refusal, or a failed build, gives an empty result, the same as a version with
    // a NUL.
    if (!key || !data || gcry_pk_sign(&signed_, data.get(), key.get()) != 0) return std::nullopt;
    const Sexp result(signed_);
    const auto r = bytesNamed<32>(result.get(), "r");
    const auto s = bytesNamed<32>(result.get(), "s");
    if (!r || !s) return std::nullopt;
    UpdateSignature signature{};
    // R fills bytes 0..31 and S fills 32..63, the layout that isReducedScalar and verifyUpdate
    // read.
    std::copy(r->begin(), r->end(), signature.begin());
    std::copy(s->begin(), s->end(), signature.begin() + 32);
    return signature;
}

bool verifyUpdate(const UpdatePublicKey& publicKey, UpdatePlatform platform,
                  std::string_view version, std::string_view fileBytes,
                  const UpdateSignature& signature) {
    const std::optional<std::string> message = signedUpdateMessage(platform, version, fileBytes);
    // The S check runs before libgcrypt, so the S + L form of a valid signature is refused.
    if (!message || !isReducedScalar(signature)) return false;
    const std::string_view sig(reinterpret_cast<const char*>(signature.data()), signature.size());
    const Sexp key = built(kPublicKeyForm, textOf(publicKey));
    const Sexp data = messageOf(*message);
    // The 64 bytes are split back into their R and S halves for the sig-val form.
    const Sexp signed_ = built(kSignatureForm, sig.substr(0, 32), sig.substr(32));
    // A failed build of any piece counts as a failed verification, not an error.
    return key && data && signed_ && gcry_pk_verify(signed_.get(), data.get(), key.get()) == 0;
}

// Used for private and public keys alike: one line of 64 lowercase hex digits.
std::string keyText(const std::array<std::uint8_t, 32>& key) { return toHexLine(key); }

// For example: "windows", a space, 128 lowercase hex digits, then "\n".
std::string signatureText(const PlatformSignature& signature) {
    return std::string(updatePlatformName(signature.platform)) + " " +
           toHexLine(signature.signature);
}

std::optional<std::array<std::uint8_t, 32>> parseKeyText(std::string_view text) {
    return fromHex<32>(withoutLineEnd(text));
}

std::optional<PlatformSignature> parseSignatureText(std::string_view text) {
    text = withoutLineEnd(text);
    // Splits at the first space. An extra space leaves the hex part invalid, so the text is
    // refused.
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<UpdatePlatform> platform = parseUpdatePlatform(text.substr(0, space));
    const std::optional<UpdateSignature> signature = fromHex<64>(text.substr(space + 1));
    // If either the platform name or the hex part fails, the whole text is refused.
    if (!platform || !signature) return std::nullopt;
    return PlatformSignature{*platform, *signature};
}

}  // namespace sscplan
