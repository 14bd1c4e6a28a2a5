/*
 * Creates update-signing key pairs and signature files on disk. writeUpdateKeyPair refuses an
 * existing private key path, then writes the private key and then the public key. signUpdateFile
 * checks the platform name, reads and parses the key, reads the update within the size limit,
 * signs, and writes FILE.sig. Each step's failure returns at once as English text; empty text
 * means success.
 */
#include "update/key_files.h"

#include <optional>
#include <system_error>

#include "platform/files.h"
#include "update/update_limits.h"
#include "update/update_signature.h"

namespace sscplan {
namespace {

// The read limit for a key file. A valid key is one line of 64 hex digits plus a line end, far
// below this.
constexpr std::size_t kMaxKeyFileBytes = 1024;

std::string writeError(const std::string& path, std::error_code error) {
    return "cannot write " + path + ": " + error.message();
}

}  // namespace

std::string writeUpdateKeyPair(const std::string& privateKeyPath,
                               const std::string& publicKeyPath) {
    // Checked before a key is generated, so nothing is written when the private file already
    // exists.
    if (pathExists(privateKeyPath)) {
        return privateKeyPath + " exists already; a private key is never overwritten";
    }
    const UpdatePrivateKey privateKey = generateUpdatePrivateKey();
    if (const auto error =
            writeFileAtomically(privateKeyPath, keyText(privateKey), FileUse::kPrivate)) {
        // Writing the public file can still fail after the private one exists. A rerun then stops
        // at the existence check above.
        return writeError(privateKeyPath, error);
    }
    const std::string publicText = keyText(updatePublicKeyOf(privateKey));
    if (const auto error = writeFileAtomically(publicKeyPath, publicText, FileUse::kPublic)) {
        return writeError(publicKeyPath, error);
    }
    return {};
}

std::string signUpdateFile(const std::string& privateKeyPath, const std::string& platformName,
                           const std::string& version, const std::string& filePath) {
    // Checked first, so a bad platform name is reported before any file is read.
    const std::optional<UpdatePlatform> platform = parseUpdatePlatform(platformName);
    if (!platform) {
        return "unknown platform \"" + platformName + "\" (\"" +
               std::string(updatePlatformName(UpdatePlatform::kLinux)) + "\" or \"" +
               std::string(updatePlatformName(UpdatePlatform::kWindows)) + "\")";
    }
    const std::optional<std::string> keyFile = readWholeFile(privateKeyPath, kMaxKeyFileBytes);
    if (!keyFile) return "cannot read the private key file " + privateKeyPath;
    const std::optional<UpdatePrivateKey> privateKey = parseKeyText(*keyFile);
    // parseKeyText accepts 64 hex digits with at most one trailing line end.
    if (!privateKey) return privateKeyPath + " is no private key file (64 hexadecimal digits)";
    const std::optional<std::string> bytes = readWholeFile(filePath, kMaxUpdateFileBytes);
    if (!bytes) {
        return "cannot read " + filePath + " (or it is larger than " +
               std::to_string(kMaxUpdateFileBytes) + " bytes)";
    }
    const std::optional<UpdateSignature> signature =
        signUpdate(*privateKey, *platform, version, *bytes);
    // signUpdate returns empty when the version holds a NUL. Any other signing refusal also lands
    // here with the same text.
    if (!signature) return "a version text cannot hold a NUL character";
    // The signature goes beside the update; for example, "app.tar" gives "app.tar.sig".
    const std::string signaturePath = filePath + ".sig";
    if (const auto error = writeFileAtomically(
            signaturePath, signatureText({*platform, *signature}), FileUse::kPublic)) {
        return writeError(signaturePath, error);
    }
    return {};
}

}  // namespace sscplan
