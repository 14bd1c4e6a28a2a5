#include "update/update_signature.h"

#include <gcrypt.h>

#include <algorithm>
#include <memory>

#include "common/crypto_library.h"
#include "common/hex.h"

namespace sscplan {
namespace {

constexpr std::string_view kMessageDomain = "sscplan-update";

// Ed25519 (RFC 8032) on libgcrypt's curve arithmetic. Its signing and verifying calls take
// the message inside an S-expression, whose data lengths are 16 bits wide: a program file is
// far larger, so the two hashes over the message are streamed here and only the curve
// operations are libgcrypt's. A key names the curve with the "eddsa" flag; the private key
// is the 32-byte seed "d", the public key the encoded point "q".
constexpr char kPrivateKeyForm[] = "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))";
constexpr char kPublicKeyForm[] = "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))";
constexpr std::size_t kScalarBytes = 32;

// libgcrypt's objects, each released by its own function.
template <auto kRelease>
struct Releasing {
    template <typename T>
    void operator()(T* object) const {
        kRelease(object);
    }
};
using Sexp = std::unique_ptr<gcry_sexp, Releasing<gcry_sexp_release>>;
using Mpi = std::unique_ptr<gcry_mpi, Releasing<gcry_mpi_release>>;
using Point = std::unique_ptr<gcry_mpi_point, Releasing<gcry_mpi_point_release>>;
using Curve = std::unique_ptr<gcry_context, Releasing<gcry_ctx_release>>;

// Builds an S-expression whose every argument is a byte string ("%b"); empty when libgcrypt
// refuses it.
template <typename... Pieces>
Sexp built(const char* form, Pieces... pieces) {
    constexpr std::size_t kCount = sizeof...(Pieces);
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
    if (gcry_sexp_build_array(&sexp, nullptr, form, arguments.data()) != 0) return nullptr;
    return Sexp(sexp);
}

// The curve with the key's point "q" in it; empty when the key is no Ed25519 key.
Curve curveOf(const Sexp& key) {
    gcry_ctx_t curve = nullptr;
    if (!key || gcry_mpi_ec_new(&curve, key.get(), nullptr) != 0) return nullptr;
    return Curve(curve);
}

// The encoded form (32 bytes) of a point, through the curve's slot "q".
std::optional<std::string> encoded(gcry_mpi_point_t point, gcry_ctx_t curve) {
    if (gcry_mpi_ec_set_point("q", point, curve) != 0) return std::nullopt;
    const Mpi value(gcry_mpi_ec_get_mpi("q@eddsa", curve, 1));
    unsigned int bits = 0;
    const void* bytes = value ? gcry_mpi_get_opaque(value.get(), &bits) : nullptr;
    if (bytes == nullptr || bits != 8 * kScalarBytes) return std::nullopt;
    return std::string(static_cast<const char*>(bytes), kScalarBytes);
}

// RFC 8032 numbers are little-endian; libgcrypt reads and writes big-endian ones.
Mpi fromLittleEndian(std::string_view bytes) {
    const std::string bigEndian(bytes.rbegin(), bytes.rend());
    gcry_mpi_t value = nullptr;
    if (gcry_mpi_scan(&value, GCRYMPI_FMT_USG, bigEndian.data(), bigEndian.size(), nullptr) != 0) {
        return nullptr;
    }
    return Mpi(value);
}

std::optional<std::string> toLittleEndian32(gcry_mpi_t value) {
    std::array<unsigned char, kScalarBytes> bigEndian{};
    std::size_t length = 0;
    if (gcry_mpi_print(GCRYMPI_FMT_USG, bigEndian.data(), bigEndian.size(), &length, value) != 0) {
        return std::nullopt;
    }
    std::string bytes(kScalarBytes, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(bigEndian[length - 1 - i]);
    }
    return bytes;
}

// SHA-512 over the pieces in turn, read as a little-endian number modulo the group order.
template <typename... Pieces>
Mpi hashModOrder(gcry_mpi_t order, Pieces... pieces) {
    gcry_md_hd_t digest = nullptr;
    if (gcry_md_open(&digest, GCRY_MD_SHA512, 0) != 0) return nullptr;
    for (const std::string_view piece : {std::string_view(pieces)...}) {
        gcry_md_write(digest, piece.data(), piece.size());
    }
    const std::string_view hash(reinterpret_cast<const char*>(gcry_md_read(digest, 0)), 64);
    Mpi value = fromLittleEndian(hash);
    gcry_md_close(digest);
    if (value) gcry_mpi_mod(value.get(), value.get(), order);
    return value;
}

Point multiplied(gcry_mpi_t scalar, gcry_mpi_point_t point, gcry_ctx_t curve) {
    Point product(gcry_mpi_point_new(0));
    gcry_mpi_ec_mul(product.get(), scalar, point, curve);
    return product;
}

std::string_view textOf(const std::array<std::uint8_t, 32>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

template <std::size_t N>
std::string toHexLine(const std::array<std::uint8_t, N>& bytes) {
    std::string text = bytesToHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text + "\n";
}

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
    return {};
}

std::optional<UpdatePlatform> parseUpdatePlatform(std::string_view name) {
    for (const UpdatePlatform platform : {UpdatePlatform::kLinux, UpdatePlatform::kWindows}) {
        if (name == updatePlatformName(platform)) return platform;
    }
    return std::nullopt;
}

std::optional<std::string> signedUpdateMessage(UpdatePlatform platform, std::string_view version,
                                               std::string_view fileBytes) {
    if (version.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string_view platformName = updatePlatformName(platform);
    std::string message;
    message.reserve(kMessageDomain.size() + platformName.size() + version.size() +
                    fileBytes.size() + 3);
    message += kMessageDomain;
    message += '\0';
    message += platformName;
    message += '\0';
    message += version;
    message += '\0';
    message += fileBytes;
    return message;
}

UpdatePrivateKey generateUpdatePrivateKey() {
    ensureCryptoLibrary();
    UpdatePrivateKey key{};
    gcry_randomize(key.data(), key.size(), GCRY_VERY_STRONG_RANDOM);
    return key;
}

UpdatePublicKey updatePublicKeyOf(const UpdatePrivateKey& privateKey) {
    ensureCryptoLibrary();
    const Curve curve = curveOf(built(kPrivateKeyForm, textOf(privateKey)));
    // "q@eddsa" is the encoded public point, computed from the seed.
    const Mpi point(curve ? gcry_mpi_ec_get_mpi("q@eddsa", curve.get(), 1) : nullptr);
    unsigned int bits = 0;
    const void* encodedPoint = point ? gcry_mpi_get_opaque(point.get(), &bits) : nullptr;
    if (encodedPoint == nullptr || bits != 8 * kScalarBytes) {
        cryptoLibraryFailure("deriving an Ed25519 public key", GPG_ERR_BAD_SECKEY);
    }
    UpdatePublicKey publicKey{};
    const auto* bytes = static_cast<const std::uint8_t*>(encodedPoint);
    std::copy(bytes, bytes + publicKey.size(), publicKey.begin());
    return publicKey;
}

std::optional<UpdateSignature> signUpdate(const UpdatePrivateKey& privateKey,
                                          UpdatePlatform platform, std::string_view version,
                                          std::string_view fileBytes) {
    const std::optional<std::string> message = signedUpdateMessage(platform, version, fileBytes);
    if (!message) return std::nullopt;
    ensureCryptoLibrary();
    const UpdatePublicKey publicKey = updatePublicKeyOf(privateKey);
    gcry_ctx_t curveHandle = nullptr;
    if (gcry_mpi_ec_new(&curveHandle, nullptr, "Ed25519") != 0) return std::nullopt;
    const Curve curve(curveHandle);
    const Mpi order(gcry_mpi_ec_get_mpi("n", curve.get(), 1));
    const Point base(gcry_mpi_ec_get_point("g", curve.get(), 1));
    if (!order || !base) return std::nullopt;

    // The seed's hash gives the secret scalar (its first half, clamped) and the prefix that
    // makes the nonce.
    std::array<unsigned char, 64> expanded{};
    gcry_md_hash_buffer(GCRY_MD_SHA512, expanded.data(), privateKey.data(), privateKey.size());
    expanded[0] &= 248;
    expanded[31] &= 127;
    expanded[31] |= 64;
    const std::string_view expandedText(reinterpret_cast<const char*>(expanded.data()), 64);
    const Mpi secret = fromLittleEndian(expandedText.substr(0, kScalarBytes));
    const Mpi nonce = hashModOrder(order.get(), expandedText.substr(kScalarBytes), *message);
    std::fill(expanded.begin(), expanded.end(), 0);
    if (!secret || !nonce) return std::nullopt;

    const std::optional<std::string> r =
        encoded(multiplied(nonce.get(), base.get(), curve.get()).get(), curve.get());
    if (!r) return std::nullopt;
    const Mpi challenge = hashModOrder(order.get(), *r, textOf(publicKey), *message);
    if (!challenge) return std::nullopt;
    const Mpi s(gcry_mpi_new(0));
    gcry_mpi_mulm(s.get(), challenge.get(), secret.get(), order.get());
    gcry_mpi_addm(s.get(), s.get(), nonce.get(), order.get());
    const std::optional<std::string> sBytes = toLittleEndian32(s.get());
    if (!sBytes) return std::nullopt;

    UpdateSignature signature{};
    std::copy(r->begin(), r->end(), signature.begin());
    std::copy(sBytes->begin(), sBytes->end(), signature.begin() + kScalarBytes);
    return signature;
}

// Accepts when S is below the group order and [S]B - [k]A encodes as R, k being the hash of
// R, A and the message.
bool verifyUpdate(const UpdatePublicKey& publicKey, UpdatePlatform platform,
                  std::string_view version, std::string_view fileBytes,
                  const UpdateSignature& signature) {
    const std::optional<std::string> message = signedUpdateMessage(platform, version, fileBytes);
    if (!message) return false;
    ensureCryptoLibrary();
    const Curve curve = curveOf(built(kPublicKeyForm, textOf(publicKey)));
    if (!curve) return false;
    const Mpi order(gcry_mpi_ec_get_mpi("n", curve.get(), 1));
    const Point base(gcry_mpi_ec_get_point("g", curve.get(), 1));
    const Point key(gcry_mpi_ec_get_point("q", curve.get(), 1));
    if (!order || !base || !key) return false;

    const std::string_view text(reinterpret_cast<const char*>(signature.data()), signature.size());
    const std::string_view r = text.substr(0, kScalarBytes);
    const Mpi s = fromLittleEndian(text.substr(kScalarBytes));
    if (!s || gcry_mpi_cmp(s.get(), order.get()) >= 0) return false;
    const Mpi challenge = hashModOrder(order.get(), r, textOf(publicKey), *message);
    if (!challenge) return false;
    // -[k]A as [n - k]A: the key is a point of the prime-order group.
    gcry_mpi_subm(challenge.get(), order.get(), challenge.get(), order.get());
    const Point sum(gcry_mpi_point_new(0));
    gcry_mpi_ec_add(sum.get(), multiplied(s.get(), base.get(), curve.get()).get(),
                    multiplied(challenge.get(), key.get(), curve.get()).get(), curve.get());
    return encoded(sum.get(), curve.get()) == std::string(r);
}

std::string keyText(const std::array<std::uint8_t, 32>& key) { return toHexLine(key); }

std::string signatureText(const PlatformSignature& signature) {
    return std::string(updatePlatformName(signature.platform)) + " " +
           toHexLine(signature.signature);
}

std::optional<std::array<std::uint8_t, 32>> parseKeyText(std::string_view text) {
    return fromHex<32>(withoutLineEnd(text));
}

std::optional<PlatformSignature> parseSignatureText(std::string_view text) {
    text = withoutLineEnd(text);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<UpdatePlatform> platform = parseUpdatePlatform(text.substr(0, space));
    const std::optional<UpdateSignature> signature = fromHex<64>(text.substr(space + 1));
    if (!platform || !signature) return std::nullopt;
    return PlatformSignature{*platform, *signature};
}

}  // namespace sscplan
