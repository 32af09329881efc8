#include "lib/xml/XmlConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace cv = lib::xmlconv;

namespace {

// atof in the "C" locale, the reference.
double reference(const char* text)
{
    return std::strtod(text, nullptr);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

}  // namespace

TEST(XmlConvert, FloatsMatchAtofBitForBit)
{
    const char* cases[] = {"0", "-0", "1.5", "-2", "0.250000", "12.750000", "  3.25", "\t-7", "+4.5", "1e3", "1E-3",
                           "2.5e+2", "1e", "1e+", "5.", ".5", "-.5", ".", "-", "", "abc", "0x1p4", "-0x10",
                           "inf", "-Infinity", "1e400", "1e-400", "123456789012345678901234567890", "0.1",
                           "0.30000000000000004", "9007199254740993", "1.7976931348623157e308",
                           "4.9406564584124654e-324", "3.14abc", "7 8", "00012.50"};
    for (const char* text : cases) EXPECT_TRUE(sameBits(cv::toF64(text), reference(text))) << text;
    EXPECT_EQ(cv::toF64(nullptr), 0.0);
    EXPECT_TRUE(std::isnan(cv::toF64("nan")));
}

TEST(XmlConvert, RandomDecimalsMatchAtof)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (rng() % 2) text += '-';
        const int intDigits = int(rng() % 12);
        for (int k = 0; k < intDigits; ++k) text += char('0' + rng() % 10);
        if (rng() % 3) {
            text += '.';
            const int frac = int(rng() % 12);
            for (int k = 0; k < frac; ++k) text += char('0' + rng() % 10);
        }
        if (rng() % 4 == 0) text += "e" + std::to_string(int(rng() % 60) - 30);
        ASSERT_TRUE(sameBits(cv::toF64(text.c_str()), reference(text.c_str()))) << text;
    }
}
