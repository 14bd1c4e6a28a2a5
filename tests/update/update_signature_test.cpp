/*
 * Tests the update signature layer. The fixture makes a fresh key pair and an unrelated public
 * key, then signs kFile for Linux as version "1.5". The first test expects verifyUpdate to accept
 * that platform, version and bytes under that key. A parameterized suite changes one of those
 * inputs per case and expects refusal. Further tests pin the signed message layout, the platform
 * names, the key and signature text forms, fixed signatures for a known key, a large file and the
 * refusal of an S not reduced by the group order.
 */
#include "update/update_signature.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/hex.h"

namespace sscplan {
namespace {

// The 19 bytes the fixture signs, which the two known signatures also cover; the refusal cases
// alter, cut or shift them.
constexpr std::string_view kFile = "#!/bin/sh\necho new\n";
constexpr UpdatePlatform kLinux = UpdatePlatform::kLinux;
constexpr UpdatePlatform kWindows = UpdatePlatform::kWindows;

class UpdateSignatureTest : public ::testing::Test {
  protected:
    // Keys are made fresh on each run, so these tests rest on no fixed key. If signUpdate gives no
    // signature, ASSERT_TRUE fails SetUp and gtest does not run the test body.
    void SetUp() override {
        privateKey_ = generateUpdatePrivateKey();
        publicKey_ = updatePublicKeyOf(privateKey_);
        // A public key from a second private key that is not kept; among the refusal cases only
        // WrongKey uses it.
        otherPublicKey_ = updatePublicKeyOf(generateUpdatePrivateKey());
        const auto signature = signUpdate(privateKey_, kLinux, "1.5", kFile);
        ASSERT_TRUE(signature);
        signature_ = *signature;
    }

    UpdatePrivateKey privateKey_{};
    UpdatePublicKey publicKey_{};
    UpdatePublicKey otherPublicKey_{};
    // The signature over Linux, "1.5" and kFile, shared by the acceptance test and every refusal
    // case.
    UpdateSignature signature_{};
};

TEST_F(UpdateSignatureTest, AcceptsTheSignedPlatformVersionAndBytes) {
    EXPECT_TRUE(verifyUpdate(publicKey_, kLinux, "1.5", kFile, signature_));
}

// One way to verify that must fail. verify gets the fixture key, the unrelated key and a copy of
// the signature, so a case may alter its own copy without touching signature_.
struct RefusalCase {
    const char* name;
    std::function<bool(const UpdatePublicKey& key, const UpdatePublicKey& otherKey,
                       UpdateSignature signature)>
        verify;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.name; }

class SignatureRefusalTest : public UpdateSignatureTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SignatureRefusalTest, Refuses) {
    EXPECT_FALSE(GetParam().verify(publicKey_, otherPublicKey_, signature_));
}

// Returns kFile with the low bit of its fourth byte toggled, so the length and every other byte
// stay the same.
std::string flippedByte() {
    std::string bytes(kFile);
    bytes[3] ^= 0x01;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureRefusalTest,
    ::testing::Values(RefusalCase{"WrongKey",
                                  [](auto&, auto& other, auto sig) {
                                      // The signature is checked against a key that did not make
                                      // it.
                                      return verifyUpdate(other, kLinux, "1.5", kFile, sig);
                                  }},
                      RefusalCase{"OtherPlatform",
                                  [](auto& key, auto&, auto sig) {
                                      // Same key, version and bytes, but the platform named in the
                                      // message differs.
                                      return verifyUpdate(key, kWindows, "1.5", kFile, sig);
                                  }},
                      RefusalCase{"OtherVersion",
                                  [](auto& key, auto&, auto sig) {
                                      // Same inputs except the version, one step higher.
                                      return verifyUpdate(key, kLinux, "1.6", kFile, sig);
                                  }},
                      // The version and the bytes meet at a separator: moving text between them
                      // changes the message.
                      RefusalCase{"VersionBytesBoundary",
                                  [](auto& key, auto&, auto sig) {
                                      // "1.5" + "#!/bin/sh..." and "1.5#" + "!/bin/sh..." join to
                                      // the same 22 characters. Only the field framing of the
                                      // message, a NUL after the version and a digest of different
                                      // bytes, tells them apart.
                                      return verifyUpdate(key, kLinux, "1.5#", kFile.substr(1),
                                                          sig);
                                  }},
                      RefusalCase{"FlippedByte",
                                  [](auto& key, auto&, auto sig) {
                                      // Same length as kFile with one bit changed, so a check that
                                      // compared only sizes would pass it.
                                      return verifyUpdate(key, kLinux, "1.5", flippedByte(), sig);
                                  }},
                      RefusalCase{"TruncatedFile",
                                  [](auto& key, auto&, auto sig) {
                                      // Drops the final newline, leaving 18 bytes.
                                      return verifyUpdate(key, kLinux, "1.5",
                                                          kFile.substr(0, kFile.size() - 1), sig);
                                  }},
                      RefusalCase{"FlippedSignature",
                                  [](auto& key, auto&, auto sig) {
                                      // Toggles the top bit of byte 10, which lies in the first 32
                                      // bytes of the signature, the half that the unreduced-S test
                                      // below leaves alone.
                                      sig[10] ^= 0x80;
                                      return verifyUpdate(key, kLinux, "1.5", kFile, sig);
                                  }},
                      RefusalCase{"VersionWithNul",
                                  [](auto& key, auto&, auto sig) {
                                      // A version holding a NUL after "1.5". The message test
                                      // below shows signedUpdateMessage gives no message at all
                                      // for such a version, and here verification is expected to
                                      // refuse it.
                                      return verifyUpdate(key, kLinux, std::string_view("1.5\0", 4),
                                                          kFile, sig);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateMessageTest, NamesTheDomainPlatformVersionAndTheFilesDigest) {
    // SHA-512 of "AB".
    const std::string digest = hexToBytes(
        "71edc062331872ff3c13c77d98f4af0e8e27bb360d03690558beab6711f9733e"
        "5dc7f114b7af58cfbcd6360575873c09a667a9af749dc912e4ca276a7dfee5d3");
    // The message is the domain text, the platform name and the version, each ended by a NUL,
    // followed by the 64-byte SHA-512 of the file rather than the file. For Linux that is 15 + 6 +
    // 4 = 25 bytes before the digest; for Windows 15 + 8 + 4 = 27.
    EXPECT_EQ(signedUpdateMessage(kLinux, "1.5", "AB"), std::string("sscplan-update\0linux\0"
                                                                    "1.5\0",
                                                                    25) +
                                                            digest);
    EXPECT_EQ(signedUpdateMessage(kWindows, "1.5", "AB"), std::string("sscplan-update\0windows\0"
                                                                      "1.5\0",
                                                                      27) +
                                                              digest);
    // A NUL inside the version would blur where that field ends, so no message is produced.
    EXPECT_FALSE(signedUpdateMessage(kLinux, std::string_view("1\0", 2), "AB"));
}

TEST(UpdatePlatformTest, NamesReadBackAndNothingElseIsAPlatform) {
    // Each name read back through parseUpdatePlatform must give the same platform.
    for (const UpdatePlatform platform : {kLinux, kWindows}) {
        EXPECT_EQ(parseUpdatePlatform(updatePlatformName(platform)), platform);
    }
    EXPECT_EQ(updatePlatformName(kLinux), "linux");
    EXPECT_EQ(updatePlatformName(kWindows), "windows");
    // Names are matched exactly. A different case, an abbreviation, a trailing space, the empty
    // name and an unknown platform all parse to nothing; the stream output names the failing
    // input.
    for (const char* name : {"", "Linux", "WINDOWS", "win", "linux ", "macos"}) {
        EXPECT_FALSE(parseUpdatePlatform(name)) << name;
    }
#ifdef _WIN32
    // thisUpdatePlatform follows the build target: Windows where _WIN32 is defined, Linux in any
    // other build.
    EXPECT_EQ(thisUpdatePlatform(), kWindows);
#else
    EXPECT_EQ(thisUpdatePlatform(), kLinux);
#endif
}

// A 64-digit hex private key and the hex public key it must derive to.
struct KeyPairCase {
    const char* name;
    const char* privateKeyHex;
    const char* publicKeyHex;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const KeyPairCase& value, std::ostream* out) { *out << value.name; }

class StandardKeyPairTest : public ::testing::TestWithParam<KeyPairCase> {};

TEST_P(StandardKeyPairTest, DerivesThePublishedPublicKey) {
    // parseKeyText reads the hex text of a private key and fails with an empty result on bad text.
    const auto privateKey = parseKeyText(GetParam().privateKeyHex);
    ASSERT_TRUE(privateKey);
    // keyText ends its output with a newline, so the expected public key gets one appended.
    EXPECT_EQ(keyText(updatePublicKeyOf(*privateKey)), std::string(GetParam().publicKeyHex) + "\n");
}

// RFC 8032, section 7.1.
INSTANTIATE_TEST_SUITE_P(
    Rfc8032, StandardKeyPairTest,
    ::testing::Values(
        KeyPairCase{"Test1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
                    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"},
        KeyPairCase{"Test2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
                    "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"},
        KeyPairCase{"Test3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
                    "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ed25519 signs deterministically, so a key and a message have one signature: the ones
// that two other Ed25519 implementations gave for the key of RFC 8032's TEST 1, each
// platform, version "1.5" and kFile.
constexpr std::string_view kKnownLinuxSignature =
    "d04f4c58baffa0356bab75b46b683c13dcc3dc05568865ec47826edfa3c9f3af"
    "c854a0babe41b117a6f23c5451a3129ce894901c3ecda8a535415a9290239607";
constexpr std::string_view kKnownWindowsSignature =
    "01c02e21f8c62cc050e61275309a9e8b310527aeb75066ac6482b672bdccc03d"
    "a316568537a91e66b6b35284fe97fcaf0941e3dff40ac8c6d14651a8c4c98a03";

// For each platform, the same key, version and file must give the fixed signature. The text form
// must read back to the same platform, and the signature must verify only for that platform and
// that version.
TEST(UpdateKnownSignatureTest, IsMadeAndAcceptedForItsPlatformOnly) {
    const auto privateKey =
        parseKeyText("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    ASSERT_TRUE(privateKey);
    const UpdatePublicKey publicKey = updatePublicKeyOf(*privateKey);
    const std::pair<UpdatePlatform, std::string_view> cases[] = {
        {kLinux, kKnownLinuxSignature}, {kWindows, kKnownWindowsSignature}};
    for (const auto& [platform, hex] : cases) {
        // The expected text line: the platform name, one space, 128 hex digits. SCOPED_TRACE shows
        // it when any check in this pass fails.
        const std::string line = std::string(updatePlatformName(platform)) + " " + std::string(hex);
        SCOPED_TRACE(line);
        const auto signature = signUpdate(*privateKey, platform, "1.5", kFile);
        ASSERT_TRUE(signature);
        // signatureText ends the line with a newline.
        EXPECT_EQ(signatureText({platform, *signature}), line + "\n");
        const auto known = parseSignatureText(line);
        ASSERT_TRUE(known);
        EXPECT_EQ(known->platform, platform);
        EXPECT_TRUE(verifyUpdate(publicKey, platform, "1.5", kFile, known->signature));
        EXPECT_FALSE(verifyUpdate(publicKey, platform, "1.6", kFile, known->signature));
        // The platform that was not signed, used to show the signature does not carry over.
        const UpdatePlatform other = platform == kLinux ? kWindows : kLinux;
        EXPECT_FALSE(verifyUpdate(publicKey, other, "1.5", kFile, known->signature));
    }
}

// A program file is far larger than the 64 KiB that one piece of a libgcrypt S-expression
// holds: 200,000 bytes (byte i is 7i mod 251), signed for Windows as "2.0", as two other
// Ed25519 implementations sign the same message.
TEST(UpdateKnownSignatureTest, CoversALargeFile) {
    // Byte i is 7i mod 251; for example byte 300 is 2100 mod 251 = 92. A modulus below 256 keeps
    // each value within a byte.
    std::string file(200000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 % 251);
    const auto privateKey =
        parseKeyText("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    ASSERT_TRUE(privateKey);
    const auto known = parseSignatureText(
        "windows 652c25422014847464bd262217a6b631bc9e69cc25fb0765f58bf9a70f328095"
        "9f12a6c1b2881332096acb063a67c3a0761183e089d0a145cbe85ff6784c8e0b");
    ASSERT_TRUE(known);
    // Signing the large file must give exactly the fixed signature, not merely one that verifies.
    EXPECT_EQ(signUpdate(*privateKey, kWindows, "2.0", file), known->signature);
    const UpdatePublicKey publicKey = updatePublicKeyOf(*privateKey);
    EXPECT_TRUE(verifyUpdate(publicKey, kWindows, "2.0", file, known->signature));
    // Changes only the last byte, far beyond the first 64 KiB, so a check that covered only an
    // early part of the file would still accept.
    file.back() ^= 0x01;
    EXPECT_FALSE(verifyUpdate(publicKey, kWindows, "2.0", file, known->signature));
}

// S and S + L (the group order) satisfy the same equation; only the reduced one is valid.
TEST_F(UpdateSignatureTest, RefusesAnUnreducedS) {
    // L, little-endian.
    constexpr std::array<std::uint8_t, 32> kOrder = {
        0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
        0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    // Adds L to the S half (bytes 32 to 63) as little-endian numbers, byte by byte with carry; the
    // R half is unchanged.
    UpdateSignature unreduced = signature_;
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = unreduced[32 + i] + kOrder[i] + carry;
        unreduced[32 + i] = static_cast<std::uint8_t>(sum);
        // A byte sum is at most 255 + 255 + 1 = 511, so the carry is 0 or 1.
        carry = sum >> 8;
    }
    ASSERT_EQ(carry, 0u) << "S + L fits 32 bytes, as it does for every S below L";
    EXPECT_FALSE(verifyUpdate(publicKey_, kLinux, "1.5", kFile, unreduced));
}

TEST_F(UpdateSignatureTest, SignatureTextRoundTrips) {
    for (const UpdatePlatform platform : {kLinux, kWindows}) {
        const PlatformSignature signed_{platform, signature_};
        // signatureText gives the platform name, a space, 128 hex digits and a newline, so the
        // last 129 characters are the digits and the line end.
        const std::string text = signatureText(signed_);
        EXPECT_EQ(text,
                  std::string(updatePlatformName(platform)) + " " + text.substr(text.size() - 129));
        EXPECT_TRUE(text.ends_with("\n"));
        EXPECT_EQ(parseSignatureText(text), signed_);
        // The parser also takes the line ended by CRLF or by nothing, giving the same platform and
        // signature.
        EXPECT_EQ(parseSignatureText(text.substr(0, text.size() - 1) + "\r\n"), signed_);
        EXPECT_EQ(parseSignatureText(text.substr(0, text.size() - 1)), signed_);
    }
}

struct TextCase {
    const char* name;
    std::string text;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const TextCase& value, std::ostream* out) { *out << value.name; }

class MalformedSignatureTextTest : public ::testing::TestWithParam<TextCase> {};

// Each text breaks one rule of the form: one lowercase known platform name, then one space, then
// exactly 128 hex digits, then at most one line end, with nothing before or after.
TEST_P(MalformedSignatureTextTest, IsRefused) {
    EXPECT_FALSE(parseSignatureText(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedSignatureTextTest,
    ::testing::Values(TextCase{"Empty", ""},
                      // The form before signatures named their platform.
                      TextCase{"DigitsAlone", std::string(128, 'a')},
                      TextCase{"DigitsAloneWithLineEnd", std::string(128, 'a') + "\n"},
                      TextCase{"PlatformAlone", "linux\n"},
                      TextCase{"UnknownPlatform", "macos " + std::string(128, 'a')},
                      TextCase{"PlatformInCapitals", "LINUX " + std::string(128, 'a')},
                      TextCase{"TwoSpaces", "linux  " + std::string(128, 'a')},
                      TextCase{"TabForSpace", "linux\t" + std::string(128, 'a')},
                      TextCase{"PlatformAfter", std::string(128, 'a') + " linux"},
                      TextCase{"OneDigitShort", "linux " + std::string(127, 'a')},
                      TextCase{"OneDigitLong", "windows " + std::string(129, 'a')},
                      TextCase{"NotHex", "linux " + std::string(127, 'a') + "g"},
                      TextCase{"TwoLineEnds", "linux " + std::string(128, 'a') + "\n\n"},
                      TextCase{"TrailingBlank", "linux " + std::string(128, 'a') + " "},
                      TextCase{"LeadingBlank", " linux " + std::string(128, 'a')},
                      TextCase{"Binary", std::string(64, '\x01')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sscplan
