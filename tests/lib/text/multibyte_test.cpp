#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "lib/text/Multibyte.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(Multibyte, ColumnsAndLengths)
{
    struct Row {
        const char* what;
        std::string bytes;
        size_t sjisColumns, sjisLength, utf8Columns, utf8Length;
    };
    const Row rows[] = {
        {"a double-byte character", "\x82\xA0", 2, 1, 2, 2},
        {"half-width katakana and A", "\xB1\x41", 2, 2, 2, 2},
        {"three-byte UTF-8 and A", "\xE3\x81\x82\x41", 4, 2, 3, 2},
        {"split lead byte counts whole", "a\x82", 3, 2, 2, 2},
        {"split UTF-8 sequence counts whole", "a\xE3", 3, 2, 3, 2},
        {"0xFE and 0xFF are single bytes", "\xFE\xFF", 2, 2, 2, 2},
        {"empty", "", 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const char* b = r.bytes.data();
        const char* e = b + r.bytes.size();
        EXPECT_EQ(lib::sjisColumns(b, e), r.sjisColumns) << r.what;
        EXPECT_EQ(lib::sjisLength(b, e), r.sjisLength) << r.what;
        EXPECT_EQ(lib::utf8Columns(b, e), r.utf8Columns) << r.what;
        EXPECT_EQ(lib::utf8Length(b, e), r.utf8Length) << r.what;
        EXPECT_EQ(lib::sjisColumnsOf(r.bytes.c_str()), r.sjisColumns) << r.what;
        EXPECT_EQ(lib::sjisLengthOf(r.bytes.c_str()), r.sjisLength) << r.what;
    }
    const char* t = "abc";
    EXPECT_EQ(lib::sjisColumns(t + 2, t), 0u);
    EXPECT_EQ(lib::sjisColumnsOf(nullptr), 0u);
    EXPECT_EQ(lib::sjisLengthOf(nullptr), 0u);
}

TEST(Multibyte, CharacterBytes)
{
    for (uint8_t c : {0x81, 0x9F, 0xE0, 0xEF}) EXPECT_EQ(lib::sjisCharBytes(c), 2) << int(c);
    for (uint8_t c : {0x80, 0xA0, 0xF0, 0x41}) EXPECT_EQ(lib::sjisCharBytes(c), 1) << int(c);
    const struct {
        uint8_t byte;
        int bytes;
    } utf8[] = {{0x41, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xF7, 4}, {0xFB, 5}, {0xFD, 6}, {0xFE, 1}, {0xFF, 1}};
    for (const auto& r : utf8) EXPECT_EQ(lib::utf8CharBytes(r.byte), r.bytes) << int(r.byte);
    EXPECT_EQ(lib::toLowerAscii('Q'), 'q');
    EXPECT_EQ(lib::toLowerAscii(0xC4), 0xC4);
}

TEST(Multibyte, Advancing)
{
    const char* sjis = "\x82\xA0" "a\x82\xA2";
    EXPECT_EQ(lib::sjisAdvance(sjis, 2), sjis + 3);
    EXPECT_EQ(lib::sjisAdvance(sjis, 3), sjis + 5);
    EXPECT_EQ(lib::sjisAdvance(sjis, 0), sjis);
    EXPECT_EQ(lib::sjisAdvance(nullptr, 2), nullptr);
    EXPECT_EQ(lib::byteAdvance(sjis, 2), sjis + 2);

    const char* utf8 = "\xE3\x81\x82" "ab";
    EXPECT_EQ(lib::utf8Advance(utf8, 2), utf8 + 4);
    EXPECT_EQ(lib::utf8Advance(utf8, 0), utf8);
    const char* stop = "a\xFE" "b";
    EXPECT_EQ(lib::utf8Advance(stop, 3), stop + 1);  // stops at 0xFE
    // One column left before a two-column character: stepped over whole.
    EXPECT_EQ(lib::utf8AdvanceColumns(utf8, 1), utf8 + 3);
    EXPECT_EQ(lib::utf8AdvanceColumns(utf8, 2), utf8 + 3);
    EXPECT_EQ(lib::utf8AdvanceColumns(utf8, 3), utf8 + 4);
    EXPECT_EQ(lib::utf8AdvanceColumns(stop, 2), stop + 2);  // 0xFE steps as one byte
    EXPECT_EQ(lib::utf8AdvanceColumns(nullptr, 2), nullptr);
}

TEST(Multibyte, VisibleLength)
{
    EXPECT_EQ(lib::utf8VisibleLengthOf("\x1F\x41\x0A\xE3\x81\x82"), 3u);
    EXPECT_EQ(lib::utf8VisibleLengthOf(""), 0u);
    EXPECT_EQ(lib::utf8VisibleLengthOf("\x7F\x1E\xFE\xFF\x80"), 0u);
    EXPECT_EQ(lib::utf8VisibleLengthOf("~ \xFD"), 3u);
}

TEST(Multibyte, CompareNoCaseAndSearches)
{
    EXPECT_EQ(lib::compareNoCase(3, "ABC", "abc"), 0);
    EXPECT_EQ(lib::compareNoCase(0, "a", "b"), 0);
    EXPECT_EQ(lib::compareNoCase(3, "abD", "abc"), 'd' - 'c');
    EXPECT_LT(lib::compareNoCase(1, "[", "a"), 0);  // '[' stays below the folded letters
    const std::string t = "ab12cd";
    const char* b = t.data();
    const char* e = b + t.size();
    EXPECT_EQ(lib::findFirstDigit(b, e), b + 2);
    EXPECT_EQ(lib::findDigitRunEnd(b + 2, e), b + 4);
    EXPECT_EQ(lib::findFirstOf(b, e, "dc", "dc" + 2), b + 4);
    EXPECT_EQ(lib::findFirstOf(b, e, "x", "x"), e);  // an empty set
    EXPECT_EQ(lib::findFirstDigit(b + 4, e), e);
}

TEST(Multibyte, NaturalOrder)
{
    struct Row {
        const char* a;
        const char* b;
        int sensitive;  // sign of the case-sensitive result
        int folded;     // sign of the folded result
    };
    const Row rows[] = {
        {"file9", "file10", -1, -1},
        {"x2y", "x10y", -1, -1},
        {"abc", "abd", -1, -1},
        {"a", "a1", -1, -1},
        {"a1b", "a1c", -1, -1},
        {"a01", "a1", 1, 1},
        {"10", "a", -1, -1},  // digits before other bytes
        {"", "a", -1, -1},
        {"same", "same", 0, 0},
        {"File10", "file9", -1, 1},
        {"ABC", "abc", -1, 0},
        {"B", "a", -1, 1},
        // 2^64 + 5 and 5: equal modulo 2^64, then ordered by length.
        {"n18446744073709551621", "n5", 1, 1},
        // 2^64 + 3 against 4: 3 < 4 modulo 2^64.
        {"n18446744073709551619x", "n4x", -1, -1},
        {"v1.10", "v1.9", 1, 1},
        // Texts that part inside a digit run: the whole runs decide.
        {"a1x", "a12", -1, -1},
        {"f1239", "f124", 1, 1},
        {"f123", "f1240", -1, -1},
        {"a00", "a0", 1, 1},
        {"a10b", "a10", 1, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sign(lib::naturalCompareText(r.a, r.b)), r.sensitive) << r.a << " vs " << r.b;
        EXPECT_EQ(sign(lib::naturalCompareText(r.b, r.a)), -r.sensitive) << r.b << " vs " << r.a;
        EXPECT_EQ(sign(lib::naturalCompareNoCaseText(r.a, r.b)), r.folded) << r.a << " vs " << r.b;
        EXPECT_EQ(sign(lib::naturalCompare(r.a, r.a + std::strlen(r.a), r.b, r.b + std::strlen(r.b))),
                  r.sensitive);
    }
    const char* p = "x";
    EXPECT_EQ(lib::naturalCompareText(p, p), 0);
    EXPECT_EQ(lib::naturalCompareText(nullptr, "a"), -1);
    EXPECT_EQ(lib::naturalCompareText("a", nullptr), 1);
    EXPECT_EQ(lib::naturalCompareText(nullptr, nullptr), 0);
}

// The natural order spelled out through its two steps.
int stepwise(const std::string& a, const std::string& b, bool fold)
{
    const char* ca = a.data();
    const char* cb = b.data();
    const char* ea = ca + a.size();
    const char* eb = cb + b.size();
    while (ca < ea || cb < eb) {
        int c = fold ? lib::compareTextPrefixNoCase(&ca, ea, &cb, eb) : lib::compareTextPrefix(&ca, ea, &cb, eb);
        if (c != 0) return c;
        c = lib::compareDigitRuns(&ca, ea, &cb, eb);
        if (c != 0) return c;
    }
    return int(a.size()) - int(b.size());
}

TEST(Multibyte, NaturalOrderAgreesWithItsSteps)
{
    std::mt19937 rng(5);
    // Short mixed texts, and long digit runs around the 19- and 20-digit
    // limits of 64-bit values.
    const char kMixed[] = "aAbB0019._";
    const char kDigits[] = "1234567890000009a";
    for (int i = 0; i < 40000; ++i) {
        const bool runs = i % 2 == 1;
        const char* chars = runs ? kDigits : kMixed;
        const size_t n = runs ? 17 : 10;
        const size_t longest = runs ? 26 : 9;
        std::string a(rng() % longest, 'a');
        std::string b(rng() % longest, 'a');
        for (char& c : a) c = chars[rng() % n];
        for (char& c : b) c = chars[rng() % n];
        if (rng() % 3 == 0) b = a.substr(0, rng() % (a.size() + 1)) + b;
        ASSERT_EQ(sign(lib::naturalCompareText(a.c_str(), b.c_str())), sign(stepwise(a, b, false))) << a << " " << b;
        ASSERT_EQ(sign(lib::naturalCompareNoCaseText(a.c_str(), b.c_str())), sign(stepwise(a, b, true)))
            << a << " " << b;
        ASSERT_EQ(sign(lib::naturalCompare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size())),
                  sign(stepwise(a, b, false)));
    }
}

TEST(Multibyte, NaturalOrderSteps)
{
    const std::string a = "abc12x";
    const std::string b = "abd7";
    const char* ca = a.data();
    const char* cb = b.data();
    EXPECT_LT(lib::compareTextPrefix(&ca, a.data() + a.size(), &cb, b.data() + b.size()), 0);
    EXPECT_EQ(ca, a.data() + 3);  // both cursors moved to their digits
    EXPECT_EQ(cb, b.data() + 3);
    EXPECT_GT(lib::compareDigitRuns(&ca, a.data() + a.size(), &cb, b.data() + b.size()), 0);
    EXPECT_EQ(ca, a.data() + 5);
    EXPECT_EQ(cb, b.data() + 4);

    const std::string f = "ABcd1";
    const std::string g = "abCE1";
    const char* cf = f.data();
    const char* cg = g.data();
    EXPECT_EQ(lib::compareTextPrefixNoCase(&cf, f.data() + f.size(), &cg, g.data() + g.size()), 'd' - 'e');
}

}  // namespace
