#include "update/update_signature.h"

#include <gtest/gtest.h>

#include <functional>

namespace sscplan {
namespace {

constexpr std::string_view kFile = "#!/bin/sh\necho new\n";

class UpdateSignatureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        privateKey_ = generateUpdatePrivateKey();
        publicKey_ = updatePublicKeyOf(privateKey_);
        otherPublicKey_ = updatePublicKeyOf(generateUpdatePrivateKey());
        const auto signature = signUpdate(privateKey_, "1.5", kFile);
        ASSERT_TRUE(signature);
        signature_ = *signature;
    }

    UpdatePrivateKey privateKey_{};
    UpdatePublicKey publicKey_{};
    UpdatePublicKey otherPublicKey_{};
    UpdateSignature signature_{};
};

TEST_F(UpdateSignatureTest, AcceptsTheSignedVersionAndBytes) {
    EXPECT_TRUE(verifyUpdate(publicKey_, "1.5", kFile, signature_));
}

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

std::string flippedByte() {
    std::string bytes(kFile);
    bytes[3] ^= 0x01;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureRefusalTest,
    ::testing::Values(
        RefusalCase{"WrongKey", [](auto&, auto& other,
                                   auto sig) { return verifyUpdate(other, "1.5", kFile, sig); }},
        RefusalCase{"OtherVersion", [](auto& key, auto&,
                                       auto sig) { return verifyUpdate(key, "1.6", kFile, sig); }},
        // The version and the bytes meet at a separator: moving text between them changes
        // the message.
        RefusalCase{"VersionBytesBoundary",
                    [](auto& key, auto&, auto sig) {
                        return verifyUpdate(key, "1.5#", kFile.substr(1), sig);
                    }},
        RefusalCase{"FlippedByte",
                    [](auto& key, auto&, auto sig) {
                        return verifyUpdate(key, "1.5", flippedByte(), sig);
                    }},
        RefusalCase{"TruncatedFile",
                    [](auto& key, auto&, auto sig) {
                        return verifyUpdate(key, "1.5", kFile.substr(0, kFile.size() - 1), sig);
                    }},
        RefusalCase{"FlippedSignature",
                    [](auto& key, auto&, auto sig) {
                        sig[10] ^= 0x80;
                        return verifyUpdate(key, "1.5", kFile, sig);
                    }},
        RefusalCase{"VersionWithNul",
                    [](auto& key, auto&, auto sig) {
                        return verifyUpdate(key, std::string_view("1.5\0", 4), kFile, sig);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateMessageTest, NamesTheDomainVersionAndBytes) {
    EXPECT_EQ(signedUpdateMessage("1.5", "AB"), std::string("sscplan-update\0"
                                                            "1.5\0AB",
                                                            21));
    EXPECT_FALSE(signedUpdateMessage(std::string_view("1\0", 2), "AB"));
}

struct KeyPairCase {
    const char* name;
    const char* privateKeyHex;
    const char* publicKeyHex;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const KeyPairCase& value, std::ostream* out) { *out << value.name; }

class StandardKeyPairTest : public ::testing::TestWithParam<KeyPairCase> {};

TEST_P(StandardKeyPairTest, DerivesThePublishedPublicKey) {
    const auto privateKey = parseKeyText(GetParam().privateKeyHex);
    ASSERT_TRUE(privateKey);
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

// Ed25519 signs deterministically, so a key and a message have one signature: the one
// that update files signed by earlier builds of this program carry, and that two other
// Ed25519 implementations gave for the key of RFC 8032's TEST 1, version "1.5" and kFile.
constexpr std::string_view kKnownSignature =
    "f05b79dc3397886afb3994b6b74514a0a90db7845abc3c67e3cb57b327fa3b67"
    "e4618b44ac0662fd9fbe93cbdb3e42d1e4b3583a179df79719a5d7fa270cdd08";

TEST(UpdateKnownSignatureTest, IsMadeAndAccepted) {
    const auto privateKey =
        parseKeyText("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    ASSERT_TRUE(privateKey);
    const auto signature = signUpdate(*privateKey, "1.5", kFile);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signatureText(*signature), std::string(kKnownSignature) + "\n");
    const auto known = parseSignatureText(kKnownSignature);
    ASSERT_TRUE(known);
    EXPECT_TRUE(verifyUpdate(updatePublicKeyOf(*privateKey), "1.5", kFile, *known));
    EXPECT_FALSE(verifyUpdate(updatePublicKeyOf(*privateKey), "1.6", kFile, *known));
}

TEST_F(UpdateSignatureTest, SignatureTextRoundTrips) {
    const std::string text = signatureText(signature_);
    EXPECT_EQ(text.size(), 129u);
    EXPECT_EQ(parseSignatureText(text), signature_);
    EXPECT_EQ(parseSignatureText(text.substr(0, 128) + "\r\n"), signature_);
}

struct TextCase {
    const char* name;
    std::string text;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const TextCase& value, std::ostream* out) { *out << value.name; }

class MalformedSignatureTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(MalformedSignatureTextTest, IsRefused) {
    EXPECT_FALSE(parseSignatureText(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedSignatureTextTest,
    ::testing::Values(TextCase{"Empty", ""}, TextCase{"OneDigitShort", std::string(127, 'a')},
                      TextCase{"OneDigitLong", std::string(129, 'a')},
                      TextCase{"NotHex", std::string(127, 'a') + "g"},
                      TextCase{"TwoLineEnds", std::string(128, 'a') + "\n\n"},
                      TextCase{"LeadingBlank", std::string(" ").append(127, 'a')},
                      TextCase{"Binary", std::string(64, '\x01')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sscplan
