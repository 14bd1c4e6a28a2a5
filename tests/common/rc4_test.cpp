/*
 * Tests Rc4Cipher. apply transforms bytes in place and carries on in the keystream across calls.
 * restart goes back to the start of the current key's stream. setKey replaces the key schedule,
 * and an empty key throws std::invalid_argument.
 */
#include "common/rc4.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/hex.h"

namespace sscplan {
namespace {

// Takes the bytes by value, so the caller's text is untouched and the transformed copy is
// returned.
std::string applied(Rc4Cipher& cipher, std::string bytes) {
    cipher.apply(bytes.data(), bytes.size());
    return bytes;
}

TEST(Rc4Cipher, GoesOnInTheStreamAndRestartsAtItsStart) {
    Rc4Cipher cipher("Key");
    // "Plaintext" under "Key" enciphers to BBF316E8D940AF0AD3, one piece at a time too.
    EXPECT_EQ(bytesToHex(applied(cipher, "Plain")), "BBF316E8D9");
    EXPECT_EQ(bytesToHex(applied(cipher, "text")), "40AF0AD3");
    cipher.restart();
    EXPECT_EQ(bytesToHex(applied(cipher, "Plaintext")), "BBF316E8D940AF0AD3");
}

TEST(Rc4Cipher, AnotherKeyReplacesTheScheduleWhole) {
    Rc4Cipher cipher("Secret");
    // Uses up stream under the old key, so the next check shows that setKey also resets the
    // position.
    applied(cipher, "some stream used up");
    cipher.setKey("Wiki");
    EXPECT_EQ(bytesToHex(applied(cipher, "pedia")), "1021BF0420");
    cipher.restart();
    EXPECT_EQ(bytesToHex(applied(cipher, "pedia")), "1021BF0420");
}

TEST(Rc4Cipher, RefusesAnEmptyKey) {
    Rc4Cipher cipher;
    EXPECT_THROW(cipher.setKey(""), std::invalid_argument);
}

}  // namespace
}  // namespace sscplan
