#include "lib/hash/Crc32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(Crc32, ReferenceValues)
{
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0x352441C2u},
        {"ABC", 0xA3830348u},  // case-sensitive
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcCrc32String(c.text), c.crc) << c.text;
        EXPECT_EQ(CalcCrc32(c.text, uint32_t(std::strlen(c.text))), c.crc) << c.text;
        EXPECT_EQ(CalcCrc32Bytes(c.text, uint32_t(std::strlen(c.text))), c.crc) << c.text;
    }
}

TEST(Crc32, NullAndEmpty)
{
    EXPECT_EQ(CalcCrc32String(nullptr), 0u);
    EXPECT_EQ(CalcCrc32Bytes(nullptr, 5), 0u);
    EXPECT_EQ(CalcCrc32Bytes("xyz", 0), 0u);
}

TEST(Crc32, EveryLengthAroundTheEightByteLoopMatchesTheBytewiseForm)
{
    // The unrolled loop and the tail must process the bytes in order.
    std::string text;
    for (int i = 0; i < 40; ++i) text.push_back(char('a' + (i * 7) % 26));
    for (uint32_t n = 0; n <= text.size(); ++n) {
        uint32_t reg = 0xFFFFFFFFu;
        const auto* p = reinterpret_cast<const uint8_t*>(text.data());
        for (uint32_t i = 0; i < n; ++i) p = Crc32Step1(p, &reg);
        EXPECT_EQ(CalcCrc32(text.data(), n), ~reg) << n;
    }
}

TEST(Crc32, StepHelpersAdvanceAndAgree)
{
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t a = 0x12345678u;
    uint32_t b = 0x12345678u;
    const uint8_t* p = Crc32Step2(bytes, &a);
    EXPECT_EQ(p, bytes + 2);
    p = Crc32Step2(p, &a);
    p = Crc32Step4(p, &a);
    EXPECT_EQ(p, bytes + 8);
    EXPECT_EQ(Crc32Step8(bytes, &b), bytes + 8);
    EXPECT_EQ(a, b);
    // No initial value, no complement: the helpers on 0xFFFFFFFF and a final
    // complement give the full CRC.
    uint32_t reg = 0xFFFFFFFFu;
    Crc32Step8(bytes, &reg);
    EXPECT_EQ(~reg, CalcCrc32(bytes, 8));
}

TEST(Fnv1, ReferenceValues)
{
    EXPECT_EQ(CalcFnv1String(""), 0x811C9DC5u);
    EXPECT_EQ(CalcFnv1String("a"), 0x050C5D7Eu);
    EXPECT_EQ(CalcFnv1String("foobar"), 0x31F0B262u);
    EXPECT_EQ(CalcFnv1Bytes("foobar", 6), 0x31F0B262u);
    EXPECT_EQ(CalcFnv1String(nullptr), 0u);
    EXPECT_EQ(CalcFnv1Bytes(nullptr, 3), 0u);
    EXPECT_EQ(CalcFnv1Bytes("a", 0), 0u);
}
