#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "common/md5.h"

namespace sscplan {
namespace {

TEST(TextToInt, ReadsTheLeadingNumberAfterFullWidthForms) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"25-70", 25},
        {"47.5", 47},
        {"４０", 40},
        {"  -12ab", -12},
        {"+7", 7},
        {"－３", -3},
        {"abc", 0},
        {"", 0},
        {"　5", 5},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(textToInt(c.text), c.value) << c.text;
}

TEST(TextToNumber, SixtyFourBitAndSinglePrecisionForms) {
    EXPECT_EQ(textToInt64("-9223372036854775808x"), INT64_MIN);
    EXPECT_EQ(textToInt64("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(textToInt64("４2949672960"), 42949672960);
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"1.41", 1.41F}, {"1.100", 1.1F}, {" +1.5abc", 1.5F}, {"－２.5", -2.5F},
        {".5", 0.5F},    {"5.", 5.0F},    {"2e3", 2000.0F},   {"2e", 2.0F},
        {"inf", 0.0F},   {"0x10", 0.0F},  {"", 0.0F},         {"1e99", 0.0F},
    };
    for (const Case& c : cases) EXPECT_EQ(textToFloat(c.text), c.value) << c.text;
}

TEST(RealToText, UsesThirteenSignificantDigitsWithoutTrailingZeros) {
    EXPECT_EQ(realToText(47.5), "47.5");
    EXPECT_EQ(realToText(62.0), "62");
    EXPECT_EQ(realToText(33.33), "33.33");
    EXPECT_EQ(realToText(100.0 / 3.0), "33.33333333333");
    EXPECT_EQ(realToText(0.0), "0");
}

TEST(Truncation, GoesTowardZeroAndWrapsAt32Bits) {
    EXPECT_EQ(truncateToInt32(-2.9), -2);
    EXPECT_EQ(truncateToInt32(2.9), 2);
    EXPECT_EQ(truncateToInt32(4294967297.0), 1);
    EXPECT_EQ(wrapToInt32(std::int64_t{2147483647} + 1), -2147483647 - 1);
}

TEST(Encoding, RoundTripsThroughGbkAndCountsCharacters) {
    const std::string name = "后二单式25-70注";
    const auto gbk = utf8ToGbk(name);
    ASSERT_TRUE(gbk.has_value());
    EXPECT_EQ(gbk->size(), 15u);  // five Chinese characters of two bytes, five ASCII
    EXPECT_EQ(gbkToUtf8(*gbk), name);
    EXPECT_EQ(characterCount(name), 10u);
    EXPECT_EQ(characterSlice(name, 1, 1), "二");
    EXPECT_EQ(characterSlice(name, 4), "25-70注");
    EXPECT_FALSE(gbkToUtf8("\x81").has_value());
    EXPECT_FALSE(utf8ToGbk("\xff\xfe").has_value());
}

// One table for both converters: glibc's GBK on Linux, code page 936 on Windows. They agree
// on every code both have, "€" at 0x80 included; what only code page 936 has (GBK's
// user-defined areas and a few unassigned codes, as private-use characters) is refused on
// both, so the settings file and the plan seeds come out the same.
TEST(Encoding, GbkTable) {
    const struct {
        std::string utf8;
        std::optional<std::string> gbk;
    } encodings[] = {
        {"", ""},
        {"abc 1\t\r\n", "abc 1\t\r\n"},
        {"后二单式", "\xBA\xF3\xB6\xFE\xB5\xA5\xCA\xBD"},
        {"配置", "\xC5\xE4\xD6\xC3"},
        {"€", "\x80"},
        {"·—―", "\xA1\xA4\xA1\xAA\xA8\x44"},
        {"丂", "\x81\x40"},  // the first code of GBK's extension
        {"﨩", "\xFE\x4F"},  // the last
        {"＂￥〇", "\xA3\xA2\xA3\xA4\xA9\x96"},
        {"éɑ", "\xA8\xA6\xA8\xBB"},
        {"・", std::nullopt},            // U+30FB: no GBK form
        {"ḿ", std::nullopt},             // U+1E3F: GB 18030 only
        {"😀", std::nullopt},             // beyond the BMP
        {"\xEE\x80\x80", std::nullopt},  // U+E000, 0xAAA1 in code page 936
        {"\xEF\xA3\xB5", std::nullopt},  // U+F8F5, 0xFF in code page 936
        {"\xEE\x9F\x87", std::nullopt},  // U+E7C7, 0xA8BC in code page 936
        {"ok\xff\xfe", std::nullopt},    // not UTF-8
        {"\xED\xA0\x80", std::nullopt},  // a surrogate
        {"\xC0\xAF", std::nullopt},      // an overlong form
    };
    for (const auto& c : encodings) {
        EXPECT_EQ(utf8ToGbk(c.utf8), c.gbk) << c.utf8;
        if (c.gbk) {
            EXPECT_EQ(gbkToUtf8(*c.gbk), c.utf8) << c.utf8;
        }
    }
    const char* const notGbk[] = {
        "\x81",      // a lead byte alone
        "a\x81",     // ... at the end
        "\x81\x20",  // with a trail byte out of range
        "\x81\x7F",  // ... the one hole among them
        "\xFF",      // no GBK byte
        "\xFF\x40",  // ... nor a lead byte
        "\xAA\xA1",  // user-defined area: U+E000 in code page 936
        "\xFE\xFE",  // ... its last code
        "\xA1\x40",  // ... the one below the symbols
        "\xA2\xE3",  // unassigned: "€" in GB 18030 only
        "\xA6\xD9",  // unassigned
        "\x80\x80\xFF",
    };
    for (const char* bytes : notGbk) EXPECT_EQ(gbkToUtf8(bytes), std::nullopt) << bytes;
}

// Every one- and two-byte code: a code either is refused or gives one character that
// converts back to the same code. The counts are GBK's own, the same on both platforms.
TEST(Encoding, EveryGbkCodeRoundTripsOrIsRefused) {
    std::size_t singles = 0;
    std::size_t pairs = 0;
    for (int lead = 0; lead < 0x100; ++lead) {
        const std::string single(1, static_cast<char>(lead));
        if (const auto utf8 = gbkToUtf8(single)) {
            ++singles;
            EXPECT_EQ(utf8ToGbk(*utf8), single) << lead;
        }
        for (int trail = 0x30; lead >= 0x81 && trail < 0x100; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const auto utf8 = gbkToUtf8(code);
            if (!utf8) continue;
            ++pairs;
            EXPECT_EQ(characterCount(*utf8), 1u) << lead << " " << trail;
            EXPECT_EQ(utf8ToGbk(*utf8), code) << lead << " " << trail;
        }
    }
    EXPECT_EQ(singles, 129u);  // ASCII and "€"
    EXPECT_EQ(pairs, 21791u);
}

TEST(Encoding, InvalidUtf8BytesAreSingleCharacters) {
    const std::string broken = "a\xe5\x90z";
    EXPECT_EQ(characterCount(broken), 4u);
    EXPECT_EQ(wideToUtf8(utf8ToWide(broken)), "a\xEF\xBF\xBD\xEF\xBF\xBDz");
    const std::string beyondTheBmp = "a😀𠀀z";  // U+1F600, U+20000
    EXPECT_EQ(wideToUtf8(utf8ToWide(beyondTheBmp)), beyondTheBmp);
#ifdef _WIN32
    EXPECT_EQ(utf8ToWide(beyondTheBmp), L"a\xD83D\xDE00\xD840\xDC00z");
#else
    EXPECT_EQ(utf8ToWide(beyondTheBmp), L"a\x1F600\x20000z");
#endif
}

TEST(SplitText, DropsOnlyAnEmptyLastPiece) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitText("a| |b| |", "| |"), (V{"a", "b"}));
    EXPECT_EQ(splitText("a| || |b", "| |"), (V{"a", "", "b"}));
    EXPECT_EQ(splitText("", "| |"), V{});
    EXPECT_EQ(splitText("| |", "| |"), (V{""}));
    EXPECT_EQ(replaceAll("a\r\nb\r\n", "\r\n", " "), "a b ");
}

TEST(Md5, MatchesTheStandardDigest) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace sscplan
