/*
 * Makes and checks tokens from HMAC-SHA256 under one secret key held by TokenKey. CallTokens
 * derives one token per second and keeps it in a ring of slots under a mutex, so repeated requests
 * in the same second reuse it. decipher tries the tokens of the last kCandidates seconds as keys
 * for a payload. SessionTokens issues an 8-hex-digit issue second plus 8 random bytes in hex,
 * followed by a 16-byte MAC bound to the app id, and verify recomputes that MAC and compares it.
 */
#include "appserver/tokens.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdio>

#include "appserver/system_random.h"
#include "common/crypto_library.h"
#include "common/hex.h"
#include "wire/protocol.h"

namespace sscplan::appserver {
namespace {

// 8 hex digits hold the low 32 bits of the issue second, and 16 hex digits hold 8 random bytes,
// giving 24 characters.
constexpr std::size_t kSessionBodyChars = 8 + 16;  // issue second + nonce, hex
// The MAC is cut to 16 bytes, 32 hex characters, so a whole session token is 24 + 32 = 56
// characters.
constexpr std::size_t kSessionMacBytes = 16;

// Compares without stopping at the first difference, so the time taken tells nothing of
// where a forged token goes wrong.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

}  // namespace

TokenKey::TokenKey(std::string_view secret) : secret_(secret) { ensureCryptoLibrary(); }

std::string TokenKey::macHex(std::string_view message, std::size_t bytes) const {
    // One call with the key as the first buffer keeps no shared state, so threads may
    // call it at once.
    gcry_buffer_t parts[2] = {};
    parts[0].size = parts[0].len = secret_.size();
    parts[0].data = const_cast<char*>(secret_.data());
    parts[1].size = parts[1].len = message.size();
    parts[1].data = const_cast<char*>(message.data());
    char digest[32];
    const gcry_error_t error =
        gcry_md_hash_buffers(GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC, digest, parts, 2);
    if (error != 0) cryptoLibraryFailure("HMAC-SHA256", error);
    // The 32-byte digest is cut to at most `bytes` bytes before hex encoding, so the result is 2 *
    // min(bytes, 32) characters.
    return bytesToHex(std::string_view(digest, std::min<std::size_t>(bytes, sizeof digest)),
                      HexLetters::Lower);
}

const CallTokens::Entry& CallTokens::entryFor(std::int64_t second) {
    // Caller holds mutex_. Seconds that differ by the ring size share a slot, and the later one
    // overwrites it; a second still in its slot is served without hashing.
    Entry& entry = ring_[static_cast<std::size_t>(second) % ring_.size()];
    if (entry.second != second) {
        // Asking for half of kTokenHexChars bytes yields exactly kTokenHexChars hex characters,
        // filling entry.token.
        const std::string mac = key_.macHex("call:" + std::to_string(second), kTokenHexChars / 2);
        entry.second = second;
        std::copy(mac.begin(), mac.end(), entry.token.begin());
    }
    return entry;
}

std::string CallTokens::issue(std::int64_t now) {
    std::lock_guard lock(mutex_);
    const Entry& entry = entryFor(now);
    return std::string(entry.token.data(), entry.token.size());
}

bool CallTokens::decipher(std::string_view payloadHex, std::int64_t now,
                          const std::function<bool(const std::string&)>& accept) {
    std::array<std::array<char, kTokenHexChars>, kCandidates> candidates;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < kCandidates; ++i) {
            // i = 0 is the current second, i = 1 the one before, and so on, so a token issued up
            // to kCandidates - 1 seconds ago still opens a payload.
            candidates[i] = entryFor(now - static_cast<std::int64_t>(i)).token;
        }
    }
    std::string escaped;
    for (const auto& token : candidates) {
        const std::string_view key(token.data(), token.size());
        // The first key whose decoding is accepted wins. `escaped` is reused across tries and
        // holds the last attempt's output.
        if (protocol::decodePayload(payloadHex, key, escaped) && accept(escaped)) return true;
    }
    return false;
}

std::string SessionTokens::macOf(std::string_view body, std::int32_t appId) const {
    // The message "session:<appId>:<body>" ties the MAC to one app id, so a token issued for one
    // app fails verify for another.
    std::string message = "session:";
    message += std::to_string(appId);
    message += ':';
    message += body;
    return key_.macHex(message, kSessionMacBytes);
}

std::string SessionTokens::issue(std::int32_t appId, std::int64_t now) const {
    char issued[16];
    // Only the low 32 bits are kept, padded to 8 hex digits; for example, now = 0x123456789 gives
    // "23456789".
    std::snprintf(issued, sizeof issued, "%08llx",
                  static_cast<unsigned long long>(now) & 0xFFFFFFFFull);
    const std::string body = issued + bytesToHex(systemRandomBytes(8), HexLetters::Lower);
    return body + macOf(body, appId);
}

bool SessionTokens::verify(std::string_view token, std::int32_t appId) const {
    // The length is checked first, so substr below always splits at 24 and leaves a 32-character
    // MAC to compare.
    if (token.size() != kSessionBodyChars + 2 * kSessionMacBytes) return false;
    const std::string_view body = token.substr(0, kSessionBodyChars);
    return sameText(token.substr(kSessionBodyChars), macOf(body, appId));
}

}  // namespace sscplan::appserver
