#include "wire/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace sscplan::protocol {
namespace {

TEST(Protocol, Rc4MatchesThePublishedVectors) {
    EXPECT_EQ(bytesToHex(rc4("Plaintext", "Key")), "BBF316E8D940AF0AD3");
    EXPECT_EQ(bytesToHex(rc4("Attack at dawn", "Secret")), "45A01F645FC35B383552544B9BF5");
    EXPECT_EQ(rc4(rc4("abc", "k"), "k"), "abc");
    EXPECT_EQ(rc4("abc", ""), "abc");
}

struct Rc4Vector {
    const char* name;
    std::string key;
    std::string plain;
    const char* cipherHex;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const Rc4Vector& value, std::ostream* out) { *out << value.name; }

class Rc4VectorTest : public ::testing::TestWithParam<Rc4Vector> {};

TEST_P(Rc4VectorTest, EnciphersAndDeciphers) {
    const Rc4Vector& v = GetParam();
    EXPECT_EQ(bytesToHex(rc4(v.plain, v.key)), v.cipherHex);
    EXPECT_EQ(rc4(hexToBytes(v.cipherHex), v.key), v.plain);
}

// Keys of every length from 1 byte, as the protocol's keys are ("0" or "7919" answer a
// call), below the 5 bytes some RC4 implementations insist on. The expected bytes come
// from this RC4 in Python, which gives the published "Key", "Wiki" and all-zero-key vectors:
//   def rc4(key, data):
//       s = list(range(256)); j = 0
//       for i in range(256):
//           j = (j + s[i] + key[i % len(key)]) % 256; s[i], s[j] = s[j], s[i]
//       i = j = 0; out = bytearray()
//       for b in data:
//           i = (i + 1) % 256; j = (j + s[i]) % 256; s[i], s[j] = s[j], s[i]
//           out.append(b ^ s[(s[i] + s[j]) % 256])
//       return out.hex().upper()
std::string bytesUpTo(int last) {
    std::string bytes;
    for (int b = 0; b <= last; ++b) bytes += static_cast<char>(b);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Rc4VectorTest,
    ::testing::Values(
        Rc4Vector{"OneDigit", "0", "Plaintext", "D813C7E9AD0FB15F40"},
        Rc4Vector{"OneDigitReply", "7", "{\"data\":\"1\"}", "A08CBD677FF1CFDC29A24ADB"},
        // One zero byte schedules as eight: the published all-zero-key vector.
        Rc4Vector{"OneZeroByte", std::string(1, '\0'), std::string(8, '\0'), "DE188941A3375D3A"},
        Rc4Vector{"TwoBytes", "42", "Plaintext", "7C88E30863C1E28CF2"},
        Rc4Vector{"TwoLetters", "ab", "Plaintext", "7E10B91A7BAD4ACBB1"},
        Rc4Vector{"ThreeBytes", "k3y", "Plaintext", "2EF86450814A019D36"},
        Rc4Vector{"ThreeLetterPublished", "Key", "Plaintext", "BBF316E8D940AF0AD3"},
        Rc4Vector{"FourBytes", "7919", "Plaintext", "302FCEA8E5B014EEEE"},
        Rc4Vector{"FourLetterPublished", "Wiki", "pedia", "1021BF0420"},
        Rc4Vector{"FiveBytes", "12345", "Plaintext", "0059590B426A6917EF"},
        Rc4Vector{"AllByteValues", bytesUpTo(255), "Plaintext", "0E42D6DB63F2E33707"},
        // Bytes after the 256th take no part in the key schedule.
        Rc4Vector{"LongerThanTheSchedule", bytesUpTo(255) + "extra", "Plaintext",
                  "0E42D6DB63F2E33707"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Protocol, HexBothCasesOddLengthAndJunk) {
    EXPECT_EQ(bytesToHex(std::string("\x0a\xff", 2)), "0AFF");
    EXPECT_EQ(hexToBytes("0aff"), std::string("\x0a\xff", 2));
    EXPECT_EQ(hexToBytes("0AFF"), std::string("\x0a\xff", 2));
    EXPECT_EQ(hexToBytes("0AF"), std::string("\x0a\x0f", 2));
    EXPECT_EQ(hexToBytes("zz"), std::string(1, '\0'));
    EXPECT_EQ(parseInteger("0589"), 589);
    EXPECT_EQ(parseInteger("ff", IntegerBase::kHex), 255);
    EXPECT_EQ(parseInteger("17", IntegerBase::kOctal), 15);
    EXPECT_EQ(parseInteger("101", IntegerBase::kBinary), 5);
}

TEST(Protocol, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(percentEncode("a-b_c.d~e"), "a-b_c.d~e");
    EXPECT_EQ(percentEncode("{\"%\":\"注\"}"), "%7B%22%25%22%3A%22%E6%B3%A8%22%7D");
    std::string decoded;
    ASSERT_TRUE(percentDecode("%7B%22%25%22%3A%22%E6%B3%A8%22%7D", decoded));
    EXPECT_EQ(decoded, "{\"%\":\"注\"}");
    EXPECT_FALSE(percentDecode("%4", decoded));
    EXPECT_FALSE(percentDecode("%zz", decoded));
}

TEST(Protocol, SecretsHaveTheirShape) {
    const std::string key = fixedKey();
    ASSERT_EQ(key.size(), 15u);
    for (char c : key) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    EXPECT_EQ(responseKey(589), std::to_string(589 * 7919));
}

TEST(Protocol, LayersRoundTripAndWrongTokensAreRefused) {
    const std::string request = percentEncode(R"({"rand":"589","funname":"init"})");
    const std::string payload = encodePayload(request, "token-123");
    std::string back;
    ASSERT_TRUE(decodePayload(payload, "token-123", back));
    EXPECT_EQ(back, request);
    EXPECT_FALSE(decodePayload(payload, "token-124", back));
    EXPECT_FALSE(decodePayload(payload.substr(1), "token-123", back));
    // The inner layer is checked to its last byte, past the first blocks of the outer one.
    const std::string hexDigits(40, 'A');
    EXPECT_TRUE(decodePayload(bytesToHex(rc4(hexDigits, "token-123")), "token-123", back));
    EXPECT_FALSE(decodePayload(bytesToHex(rc4(hexDigits + "G1", "token-123")), "token-123", back));
    EXPECT_FALSE(decodePayload(bytesToHex(rc4(hexDigits + "A", "token-123")), "token-123", back));
    EXPECT_EQ(decodeReplyData(encodeReplyData("数据", 589), 589), "数据");
    EXPECT_NE(decodeReplyData(encodeReplyData("数据", 589), 590), "数据");
    EXPECT_EQ(decodeToken(encodeToken("abc")), "abc");
}

TEST(Protocol, ThreadsEncodeAndDecodeAtOnce) {
    // The server deciphers calls on many threads at once; each must get what one thread
    // alone gets.
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    const std::string request = percentEncode(R"({"rand":"7","funname":"newestdraw"})");
    const std::string payload = encodePayload(request, "0123456789abcdef");
    const std::string reply = encodeReplyData("{\"data\":\"20240101-001\"}", 7);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::string back;
            for (int round = 0; round < kRounds; ++round) {
                const bool right = decodePayload(payload, "0123456789abcdef", back) &&
                                   back == request &&
                                   !decodePayload(payload, "0123456789abcdee", back) &&
                                   encodeReplyData("{\"data\":\"20240101-001\"}", 7) == reply &&
                                   decodeReplyData(reply, 7) == "{\"data\":\"20240101-001\"}";
                if (!right) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace sscplan::protocol
