/*
 * Tests writeUpdateKeyPair and signUpdateFile on real files in a temporary directory, checking
 * what they write through parseKeyText, parseSignatureText and verifyUpdate. Both functions return
 * an empty string on success and a message on failure. A key pair has to be written before
 * anything can be signed, and the signature covers the platform, the version and the bytes of the
 * file.
 */
#include "update/key_files.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/temp_dir.h"
#include "update/update_signature.h"

namespace sscplan {
namespace {

using testing::readTestFile;
using testing::TempDir;
using testing::writeTestFile;

// dir_ must stay declared first, because the path members are built from it in declaration order.
// None of the files exists until a test writes it.
class KeyFilesTest : public ::testing::Test {
  protected:
    TempDir dir_;
    std::string private_ = dir_.file("update.key");
    std::string public_ = dir_.file("update.pub");
    std::string file_ = dir_.file("program");
};

TEST_F(KeyFilesTest, KeygenWritesAMatchingPairWithAPrivateMode) {
    ASSERT_EQ(writeUpdateKeyPair(private_, public_), "");
#ifndef _WIN32
    // On Windows the key takes its folder's access rules, the user's own (FileUse).
    EXPECT_EQ(testing::testFilePermissions(private_), 0600u);
#endif
    const auto privateKey = parseKeyText(readTestFile(private_));
    const auto publicKey = parseKeyText(readTestFile(public_));
    ASSERT_TRUE(privateKey && publicKey);
    // The public key derived from the private key must equal the one stored in the public file.
    EXPECT_EQ(updatePublicKeyOf(*privateKey), *publicKey);
}

TEST_F(KeyFilesTest, KeygenNeverOverwritesAPrivateKey) {
    writeTestFile(private_, "precious\n");
    EXPECT_NE(writeUpdateKeyPair(private_, public_), "");
    EXPECT_EQ(readTestFile(private_), "precious\n");
    // The refusal also leaves the public key file unwritten.
    EXPECT_FALSE(pathExists(public_));
}

TEST_F(KeyFilesTest, SignWritesASignatureOfThePlatformTheVersionAndTheFile) {
    ASSERT_EQ(writeUpdateKeyPair(private_, public_), "");
    writeTestFile(file_, "#!/bin/sh\n");
    const auto publicKey = parseKeyText(readTestFile(public_));
    ASSERT_TRUE(publicKey);
    for (const UpdatePlatform platform : {UpdatePlatform::kLinux, UpdatePlatform::kWindows}) {
        const std::string name(updatePlatformName(platform));
        SCOPED_TRACE(name);
        ASSERT_EQ(signUpdateFile(private_, name, "1.5", file_), "");
        const std::string text = readTestFile(file_ + ".sig");
        // The signature text starts with the platform name and a blank.
        EXPECT_TRUE(text.starts_with(name + " ")) << text;
        const auto signature = parseSignatureText(text);
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->platform, platform);
        EXPECT_TRUE(verifyUpdate(*publicKey, platform, "1.5", "#!/bin/sh\n", signature->signature));
        // Changing only the version has to break verification, which shows that the version is
        // signed.
        EXPECT_FALSE(
            verifyUpdate(*publicKey, platform, "1.6", "#!/bin/sh\n", signature->signature));
    }
}

TEST_F(KeyFilesTest, SignRefusesWhatItCannotUse) {
    writeTestFile(file_, "#!/bin/sh\n");
    EXPECT_NE(signUpdateFile(private_, "linux", "1.5", file_), "") << "missing key file";
    writeTestFile(private_, "not a key\n");
    EXPECT_NE(signUpdateFile(private_, "linux", "1.5", file_), "") << "malformed key file";
    ASSERT_EQ(writeUpdateKeyPair(dir_.file("good.key"), public_), "");
    EXPECT_NE(signUpdateFile(dir_.file("good.key"), "linux", "1.5", dir_.file("missing")), "");
    // Platform names must match exactly. An empty name, another case, an abbreviation or a version
    // string all get the same message.
    for (const char* platform : {"", "Linux", "win", "1.5"}) {
        EXPECT_EQ(signUpdateFile(dir_.file("good.key"), platform, "1.5", file_),
                  "unknown platform \"" + std::string(platform) + "\" (\"linux\" or \"windows\")");
    }
    // None of the failing calls wrote a .sig file beside either file.
    EXPECT_FALSE(pathExists(file_ + ".sig"));
    EXPECT_FALSE(pathExists(dir_.file("missing.sig")));
}

}  // namespace
}  // namespace sscplan
