#include "system/util/Crc32Steps.h"
#include "system/util/Easing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Easing, InverseLerp)
{
    EXPECT_EQ(inverseLerp(2, 3, 6), 0.25f);
    EXPECT_EQ(inverseLerp(1, 5, 1), 0.0f);
    EXPECT_EQ(inverseLerp(4, 2, 0), 0.5f);
}

TEST(Easing, CurveCases)
{
    EXPECT_EQ(easeIn(0.5f, 0), 0.5f);
    EXPECT_FLOAT_EQ(easeIn(1, 10), 1.0f);
    EXPECT_NEAR(easeIn(0.5f, 10), 1.0f - std::cos(0.5f * 3.14159274f / 2), 1e-6f);
    for (float s : {0.0f, 5.0f, 10.0f, 100.0f, 255.0f}) {
        EXPECT_EQ(easeOut(0, s), 0.0f) << s;
        EXPECT_EQ(easeInOut(0.5f, s), 0.5f) << s;
        EXPECT_NEAR(easeIn(0, s), 0.0f, 1e-6f) << s;
        EXPECT_NEAR(easeOut(1, s), 1.0f, 1e-6f) << s;
    }
    // Stronger curves bend further from the line.
    EXPECT_LT(easeIn(0.5f, 255), easeIn(0.5f, 10));
    EXPECT_LT(easeIn(0.5f, 10), easeIn(0.5f, 5));
    EXPECT_GT(easeOut(0.5f, 255), easeOut(0.5f, 10));
    EXPECT_FLOAT_EQ(easeOut(0.5f, 5), 0.5f * std::sin(0.5f * 3.14159274f / 2) + 0.5f * 0.5f);
    // The two halves of easeInOut.
    EXPECT_FLOAT_EQ(easeInOut(0.25f, 30), easeIn(0.5f, 30) * 0.5f);
    EXPECT_FLOAT_EQ(easeInOut(0.75f, 30), easeOut(0.5f, 30) * 0.5f + 0.5f);
    EXPECT_TRUE(std::isnan(easeInOut(NAN, 30)));
}

TEST(Crc32Steps, StepsCombineToTheStandardCrc)
{
    const uint8_t text[] = "123456789";
    uint32_t state = 0xFFFFFFFFu;
    const uint8_t* p = crc32Update8(text, &state);
    EXPECT_EQ(p, text + 8);
    p = crc32Update1(p, &state);
    EXPECT_EQ(p, text + 9);
    EXPECT_EQ(~state, 0xCBF43926u);

    uint32_t a = 0x12345678u, b = a;
    crc32Update4(text, &a);
    crc32Update2(crc32Update2(text, &b), &b);
    EXPECT_EQ(a, b);
    uint32_t zero = 0;
    crc32Update1(reinterpret_cast<const uint8_t*>("\0"), &zero);
    EXPECT_EQ(zero, 0u);  // neither preset nor inverted
}
