#include "lib/string/CharConv.h"

#include <gtest/gtest.h>

using namespace lib;

TEST(CharConv, SequenceLengthByFirstByte)
{
    struct Case {
        uint8_t first;
        uint32_t length;
    };
    const Case cases[] = {{0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
                          {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
    for (const Case& c : cases) EXPECT_EQ(utf8SequenceLength(c.first), c.length) << int(c.first);
}

TEST(CharConv, EncodeAndDecode)
{
    char out[3] = {};
    EXPECT_EQ(utf8EncodeChar(out, 0x41), 1u);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(utf8EncodeChar(out, 0x3042), 3u);
    EXPECT_EQ(uint8_t(out[0]), 0xE3);
    EXPECT_EQ(uint8_t(out[1]), 0x81);
    EXPECT_EQ(uint8_t(out[2]), 0x82);
    EXPECT_EQ(utf8EncodeChar(out, 0x7FF), 2u);
    EXPECT_EQ(utf8EncodeChar(out, 0x10041), 1u);  // only the low 16 bits count

    const char a[] = "\xE3\x81\x82";
    EXPECT_EQ(utf8DecodeChar(a), 0x3042u);
    EXPECT_EQ(utf8DecodeChar("\xC3\xA9"), 0xE9u);
    EXPECT_EQ(utf8DecodeChar("z"), uint32_t('z'));

    uint8_t pair[2] = {};
    EXPECT_EQ(utf8DecodeCharToBytes(pair, a), 0x3042u);
    EXPECT_EQ(pair[0], 0x30);
    EXPECT_EQ(pair[1], 0x42);
    char again[3] = {};
    EXPECT_EQ(utf8EncodeCharFromBytes(again, pair), 3u);
    EXPECT_EQ(std::string(again, 3), std::string(a));
}

TEST(CharConv, Utf8ToAnsi)
{
    uint32_t length = 99;
    uint32_t sequence = 0;
    char out[2] = {};
    EXPECT_FALSE(utf8CharToAnsi(&length, out, &sequence, nullptr));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(utf8CharToAnsi(&length, out, &sequence, ""));
    EXPECT_FALSE(utf8CharToAnsi(&length, out, &sequence, "\xFE"));

    EXPECT_TRUE(utf8CharToAnsi(&length, out, &sequence, "Qx"));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(sequence, 1u);
    EXPECT_EQ(out[0], 'Q');

    // Hiragana A is 0x82A0 in the code page.
    EXPECT_TRUE(utf8CharToAnsi(&length, out, &sequence, "\xE3\x81\x82rest"));
    EXPECT_EQ(sequence, 3u);
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(uint8_t(out[0]), 0x82);
    EXPECT_EQ(uint8_t(out[1]), 0xA0);

    // The null forms of the lengths are accepted.
    EXPECT_TRUE(utf8CharToAnsi(nullptr, out, nullptr, "\xE3\x81\x82"));

    // A sequence cut by the terminator is not read past it.
    EXPECT_TRUE(utf8CharToAnsi(&length, out, &sequence, "\xE3\x81"));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(out[0], '?');
}

TEST(CharConv, AnsiToUtf8)
{
    uint32_t length = 0;
    uint32_t sequence = 0;
    char out[6] = {};
    EXPECT_TRUE(ansiCharToUtf8(&length, out, &sequence, "A"));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(sequence, 1u);
    EXPECT_EQ(out[0], 'A');

    EXPECT_TRUE(ansiCharToUtf8(&length, out, &sequence, "\x82\xA0"));
    EXPECT_EQ(sequence, 2u);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::string(out, 3), std::string("\xE3\x81\x82"));

    // A lead byte right before the terminator is refused.
    EXPECT_FALSE(ansiCharToUtf8(&length, out, &sequence, "\x82"));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(ansiCharToUtf8(&length, out, &sequence, nullptr));
}
