#include "lib/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct IntCase {
    const char* text;
    bool ok;
    int64_t value;
    size_t consumed;
};

// Integer syntax: decimal with an optional sign, hexadecimal after "0x".
const IntCase kIntegerCases[] = {
    {"0", true, 0, 1},
    {"12", true, 12, 2},
    {"-3", true, -3, 2},
    {"+42", true, 42, 3},
    {"007", true, 7, 3},
    {"0xff", true, 255, 4},
    {"0xFF", true, 255, 4},
    {"0x1Fz", true, 31, 4},
    {"12abc", true, 12, 2},
    {"-0x10", true, 0, 2},
    {"+0x10", true, 0, 2},
    {"0X1F", true, 0, 1},
    {"1e3", true, 1, 1},
    {"12 34", true, 12, 2},
    {"5-", true, 5, 1},
    {"18446744073709551617", true, 1, 20},  // 2^64 + 1 wraps
    {"18446744073709551615", true, -1, 20},
    {"-1", true, -1, 2},
    {"-9223372036854775808", true, INT64_MIN, 20},
    {"0xffffffffffffffffff", true, -1, 20},  // wraps, all ones kept
    {"", false, 0, 0},
    {"+", false, 0, 0},
    {"-", false, 0, 0},
    {"0x", false, 0, 0},
    {"0xg", false, 0, 0},
    {"x1", false, 0, 0},
    {" 1", false, 0, 0},
    {".5", false, 0, 0},
    {"--1", false, 0, 0},
    {"+-1", false, 0, 0},
};

TEST(NumberText, IntegerSyntax)
{
    for (const IntCase& c : kIntegerCases) {
        SCOPED_TRACE(c.text);
        const char* begin = c.text;
        const char* end = begin + std::strlen(begin);
        int64_t v = 777;
        const char* stop = lib::parseInteger(&v, begin, end);
        if (!c.ok) {
            EXPECT_EQ(stop, nullptr);
            EXPECT_EQ(v, 777) << "output written on failure";
            continue;
        }
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(size_t(stop - begin), c.consumed);
        // The NUL-terminated form agrees.
        int64_t w = 0;
        EXPECT_EQ(lib::textToInt64(&w, c.text), stop);
        EXPECT_EQ(w, c.value);
    }
}

TEST(NumberText, ThirtyTwoBitFormsKeepLowBits)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"4294967295", -1}, {"4294967296", 0}, {"-5", -5}, {"0x1ffffffff", -1}, {"2147483648", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t v = 9;
        ASSERT_NE(lib::textToInt32(&v, c.text), nullptr);
        EXPECT_EQ(v, c.value);
    }
    int32_t untouched = 9;
    EXPECT_EQ(lib::textToInt32(&untouched, "z"), nullptr);
    EXPECT_EQ(untouched, 9);
}

TEST(NumberText, RangeIsNeverReadPastEnd)
{
    // The digits go on after `end`; the parser must stop at end.
    const char text[] = "123456";
    int64_t v = 0;
    EXPECT_EQ(lib::parseInteger(&v, text, text + 3), text + 3);
    EXPECT_EQ(v, 123);
    // "0x" cut before the digits: the prefix alone fails.
    const char hex[] = "0x10";
    EXPECT_EQ(lib::parseInteger(&v, hex, hex + 2), nullptr);
    // A one-byte range "0" whose next byte would be 'x'.
    EXPECT_EQ(lib::parseInteger(&v, hex, hex + 1), hex + 1);
    EXPECT_EQ(v, 0);
    // Empty and null ranges.
    EXPECT_EQ(lib::parseInteger(&v, text, text), nullptr);
    EXPECT_EQ(lib::parseInteger(&v, nullptr, nullptr), nullptr);
    EXPECT_EQ(lib::textToInt64(&v, nullptr), nullptr);
}

TEST(NumberText, HexSyntax)
{
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
        size_t consumed;
    } cases[] = {
        {"ff", true, 255, 2},     {"0xff", true, 255, 4}, {"0", true, 0, 1},   {"0x", false, 0, 0},
        {"0xz", false, 0, 0},     {"", false, 0, 0},      {"-1", false, 0, 0}, {"DEADbeefX", true, 0xDEADBEEF, 8},
        {"0x0x1", true, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint64_t v = 5;
        const char* stop = lib::textToHex64(&v, c.text);
        if (!c.ok) {
            EXPECT_EQ(stop, nullptr);
            EXPECT_EQ(v, 5u);
            continue;
        }
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(size_t(stop - c.text), c.consumed);
    }
    uint32_t v32 = 0;
    ASSERT_NE(lib::textToHex32(&v32, "123456789"), nullptr);
    EXPECT_EQ(v32, 0x23456789u);
}

TEST(NumberText, DigitRunsAndHelpers)
{
    uint64_t v = 0;
    const char text[] = "0x12";
    EXPECT_EQ(lib::parseHexRun(&v, text + 2, text + 4), text + 4);
    EXPECT_EQ(v, 0x12u);
    EXPECT_EQ(lib::parseHexRun(&v, text + 1, text + 4), nullptr);  // 'x' is no digit
    EXPECT_EQ(lib::parseDecimalRun(&v, text, text + 4), text + 1);
    EXPECT_EQ(v, 0u);
    const char sign[] = "+1";
    EXPECT_EQ(lib::parseDecimalRun(&v, sign, sign + 2), nullptr);

    const char digits[] = "12ab!";
    const char* dEnd = digits + 5;
    EXPECT_EQ(lib::findFirstNotOf(digits, dEnd, lib::kDigitTable, lib::kDigitTable + 10), digits + 2);
    EXPECT_EQ(lib::findFirstNotOf(digits, dEnd, lib::kDigitTable, lib::kDigitTable + 22), digits + 4);
    EXPECT_EQ(lib::findFirstNotOf(digits, digits + 2, lib::kDigitTable, lib::kDigitTable + 10), digits + 2);
    EXPECT_EQ(lib::findFirstNotOf(digits, dEnd, lib::kDigitTable, lib::kDigitTable), digits);
    EXPECT_EQ(lib::decimalDigitsToInt64(digits, digits), 0);
    EXPECT_EQ(lib::decimalDigitsToInt64(digits, digits + 2), 12);
    EXPECT_EQ(lib::hexDigitsToUInt64(digits, digits + 4), 0x12abu);
    const char upper[] = "AbCd";
    EXPECT_EQ(lib::hexDigitsToUInt64(upper, upper + 4), 0xabcdu);
}

struct RealCase {
    const char* text;
    bool ok;
    double value;
    size_t consumed;
};

// Fraction syntax: sign or leading point, digits, one point; no exponent.
const RealCase kRealCases[] = {
    {"0.5", true, 0.5, 3},
    {".5", true, 0.5, 2},
    {"+.5", true, 0.5, 3},
    {"-.5", true, -0.5, 3},
    {"5.", true, 5.0, 2},
    {"1.2.3", true, 1.2, 3},
    {"1.5.2", true, 1.5, 3},
    {"..5", true, 0.0, 1},
    {"1e3", true, 1.0, 1},
    {"1e-7", true, 1.0, 1},
    {"-", true, 0.0, 1},
    {"+", true, 0.0, 1},
    {".", true, 0.0, 1},
    {"-12.25x", true, -12.25, 6},
    {"100", true, 100.0, 3},
    {"inf", false, 0, 0},
    {"nan", false, 0, 0},
    {"0x1p3", true, 0.0, 1},
    {"", false, 0, 0},
    {" 1", false, 0, 0},
    {"0.1", true, 0.1, 3},
    {"3.14159265358979323846264338327950288", true, 3.14159265358979323846264338327950288, 37},
};

TEST(NumberText, FractionSyntax)
{
    for (const RealCase& c : kRealCases) {
        SCOPED_TRACE(c.text);
        double v = 99.0;
        const char* stop = lib::textToDouble(&v, c.text);
        if (!c.ok) {
            EXPECT_EQ(stop, nullptr);
            EXPECT_EQ(v, 99.0);
            continue;
        }
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(size_t(stop - c.text), c.consumed);
        // The conversion is the C runtime's on the consumed text.
        const std::string consumed(c.text, c.consumed);
        EXPECT_EQ(v, std::atof(consumed.c_str()));
        float f = 0.0f;
        ASSERT_EQ(lib::textToFloat(&f, c.text), stop);
        EXPECT_EQ(f, static_cast<float>(c.value));
    }
}

TEST(NumberText, LongFractionsAreConvertedWhole)
{
    // Longer than any fixed working buffer: 2000 integer digits overflow to
    // infinity, 1500 zeros after the point before a 5 underflow to zero, and
    // a long run of exact digits converts like the C runtime.
    const std::string huge = "1" + std::string(1999, '0');
    double v = 0;
    ASSERT_EQ(lib::textToDouble(&v, huge.c_str()), huge.c_str() + huge.size());
    EXPECT_TRUE(std::isinf(v) && v > 0);
    const std::string negHuge = "-" + huge + ".5";
    ASSERT_EQ(lib::textToDouble(&v, negHuge.c_str()), negHuge.c_str() + negHuge.size());
    EXPECT_TRUE(std::isinf(v) && v < 0);
    const std::string tiny = "0." + std::string(1500, '0') + "5";
    ASSERT_EQ(lib::textToDouble(&v, tiny.c_str()), tiny.c_str() + tiny.size());
    EXPECT_EQ(v, 0.0);
    const std::string longExact = "2." + std::string(1100, '5');
    ASSERT_EQ(lib::textToDouble(&v, longExact.c_str()), longExact.c_str() + longExact.size());
    EXPECT_EQ(v, std::strtod(longExact.c_str(), nullptr));
    // The range form stops at its end even inside a long run.
    ASSERT_EQ(lib::parseReal(&v, longExact.data(), longExact.data() + 4), longExact.data() + 4);
    EXPECT_EQ(v, 2.55);
}

TEST(NumberText, FractionsConvertLikeTheCRuntime)
{
    // Random fraction texts of 1 to 25 digits, with and without sign and
    // point: the value is the C runtime's for the consumed text.
    std::mt19937 gen(42);
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        switch (gen() % 4) {
        case 0: t += '-'; break;
        case 1: t += '+'; break;
        default: break;
        }
        const int digits = 1 + int(gen() % 25);
        const int point = int(gen() % (digits + 2)) - 1;  // -1: no point
        for (int d = 0; d < digits; ++d) {
            if (d == point) t += '.';
            t += char('0' + gen() % 10);
        }
        SCOPED_TRACE(t);
        double v = 0;
        const char* stop = lib::textToDouble(&v, t.c_str());
        ASSERT_EQ(stop, t.c_str() + t.size());
        EXPECT_EQ(v, std::strtod(t.c_str(), nullptr));
    }
}

TEST(NumberText, TrimFractionZeros)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.500000", "1.5"}, {"2.000000", "2"},     {"-0.000000", "-0"}, {"100.000000", "100"},
        {"10.000000", "10"}, {"0.500000", "0.5"},   {"0.000100", "0.0001"}, {"3.25", "3.25"},
        {"-0.250000", "-0.25"}, {"1000", "1000"},   {"", ""},             {"5.", "5"},
        {".000", "."},        {"0.0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<char> buffer(c.in, c.in + std::strlen(c.in) + 1);
        char* end = buffer.data() + std::strlen(c.in);
        char* cut = lib::findFractionZerosEnd(buffer.data(), end);
        EXPECT_EQ(size_t(cut - buffer.data()), std::strlen(c.out));
        EXPECT_STREQ(buffer.data(), c.in) << "the search writes nothing";
        lib::trimFractionZeros(buffer.data());
        EXPECT_STREQ(buffer.data(), c.out);
    }
}

TEST(NumberText, PrintedFractionsReadBack)
{
    // "%f" then trimmed, read back with the fraction syntax: equal to the
    // value rounded to six decimals.
    const double values[] = {0.5, 100.0, 1e-7, -0.25, 123456.789, -3.0, 0.0000015};
    for (double d : values) {
        char text[1024];
        std::snprintf(text, sizeof text, "%f", d);
        lib::trimFractionZeros(text);
        double back = 99;
        ASSERT_NE(lib::textToDouble(&back, text), nullptr) << text;
        char again[1024];
        std::snprintf(again, sizeof again, "%f", back);
        lib::trimFractionZeros(again);
        EXPECT_STREQ(again, text);
    }
}

}  // namespace
