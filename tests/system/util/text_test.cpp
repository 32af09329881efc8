#include "system/util/Text.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Text, ParseDigits)
{
    const char* end = nullptr;
    const char* t = "12ab";
    EXPECT_EQ(parseDecimalDigits(t, &end), 12u);
    EXPECT_EQ(end, t + 2);
    t = "-5";
    EXPECT_EQ(parseDecimalDigits(t, &end), 0u);
    EXPECT_EQ(end, t);
    EXPECT_EQ(parseDecimalDigits("4294967295", nullptr), 4294967295u);
    t = "ffz";
    EXPECT_EQ(parseHexDigits(t, &end), 255u);
    EXPECT_EQ(end, t + 2);
    t = "0x10";
    EXPECT_EQ(parseHexDigits(t, &end), 0u);
    EXPECT_EQ(end, t + 1);
    EXPECT_EQ(parseHexDigits("DeadBeef", nullptr), 0xdeadbeefu);

    uint32_t v = 99;
    EXPECT_TRUE(hexDigitValue(&v, 'B'));
    EXPECT_EQ(v, 11u);
    EXPECT_FALSE(hexDigitValue(&v, 'g'));
    EXPECT_EQ(v, 11u);
    EXPECT_EQ(decimalDigitChar(7), '7');
    EXPECT_EQ(kDecimalDigitValue['9'], 9);
    EXPECT_EQ(kDecimalDigitValue['a'], 255);
}

TEST(Text, PaddedFormatting)
{
    struct Case {
        uint32_t value;
        char pad;
        int width;
        bool hex;
        const char* expect;
    } cases[] = {
        {42, '0', 5, false, "00042"}, {123456, '0', 3, false, "123456"}, {0, '0', 0, false, "0"},
        {7, ' ', 3, false, "  7"},    {255, '0', 4, true, "00ff"},       {0xABC, '0', 1, true, "abc"},
    };
    for (const Case& c : cases) {
        char buf[32];
        char* r = c.hex ? formatHexPadded(buf, sizeof buf, c.value, c.pad, c.width)
                        : formatDecimalPadded(buf, sizeof buf, c.value, c.pad, c.width);
        EXPECT_EQ(r, buf);
        EXPECT_STREQ(buf, c.expect);
    }
}

TEST(Text, PaddedFormattingStaysInsideItsBuffer)
{
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    formatDecimalPadded(buf, 4, 123456, '0', 0);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(buf[4], 'X');
    formatDecimalPadded(buf, 3, 5, '0', 6);
    EXPECT_STREQ(buf, "00");
    formatHexPadded(buf, 1, 0xff, '0', 2);
    EXPECT_STREQ(buf, "");
    buf[0] = 'Y';
    formatDecimalPadded(buf, 0, 1, '0', 2);  // no room at all: nothing written
    EXPECT_EQ(buf[0], 'Y');
}

TEST(Text, CaseBytesAndTags)
{
    EXPECT_EQ(toLowerByte('Q'), 'q');
    EXPECT_EQ(toLowerByte('q'), 'q');
    EXPECT_EQ(toUpperByte('z'), 'Z');
    EXPECT_EQ(toUpperByte(0xE0), 0xE0);
    EXPECT_EQ(kSwapCaseTable['a'], 'A');
    EXPECT_EQ(kSwapCaseTable['A'], 'a');
    EXPECT_EQ(kSwapCaseTable['1'], '1');

    const char* name = "wp0100_brk";
    EXPECT_EQ(findTag4(name, "_brk"), name + 6);
    EXPECT_EQ(findTag4("_br", "_brk"), nullptr);
    EXPECT_EQ(findTag4("", "_brk"), nullptr);
    const char* twice = "x_eff_eff";
    EXPECT_EQ(findTag4(twice, "_eff"), twice + 1);  // the first occurrence
    const char* exact = "_shl";
    EXPECT_EQ(findTag4(exact, "_shl"), exact);
    EXPECT_EQ(findTag4("wp0100_brk", "_br"), nullptr);  // a tag shorter than four bytes
}

TEST(Text, FindTag8)
{
    const char* name = "em0010_weapon01";
    EXPECT_EQ(findTag8(name, "_weapon0"), name + 6);
    EXPECT_EQ(findTag8("_weapon", "_weapon0"), nullptr);  // shorter than the tag
    EXPECT_EQ(findTag8("", "_weapon0"), nullptr);
    const char* twice = "x_weapon0_weapon0";
    EXPECT_EQ(findTag8(twice, "_weapon0"), twice + 1);  // the first occurrence
    const char* exact = "abcdefgh";
    EXPECT_EQ(findTag8(exact, "abcdefgh"), exact);
    EXPECT_EQ(findTag8(exact, "abcdefgX"), nullptr);  // the second word differs
    EXPECT_EQ(findTag8(exact, "abc"), nullptr);       // a tag shorter than eight bytes
}
