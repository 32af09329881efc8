#include "lib/archive/TextArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/container/Array.h"

namespace {

using lib::StaticArray;
using lib::TextInputArchive;
using lib::TextOutputArchive;

std::string text(const lib::Array<char>& a) { return std::string(a.data(), a.size()); }

TEST(TextArchive, KindsAnswer)
{
    TextInputArchive in("1");
    StaticArray<char, 8> out;
    TextOutputArchive o(&out);
    EXPECT_TRUE(in.isInput());
    EXPECT_FALSE(o.isInput());
    for (lib::Archive* a : {static_cast<lib::Archive*>(&in), static_cast<lib::Archive*>(&o)}) {
        EXPECT_FALSE(a->isBinary());
        EXPECT_FALSE(a->isNamed());
        EXPECT_TRUE(a->isFlat());
        EXPECT_TRUE(a->beginNode("anything", 7));
        EXPECT_TRUE(a->endNode("anything", 7));
        EXPECT_EQ(a->word(), 0u);
    }
}

TEST(TextArchive, MixedTokensRoundTrip)
{
    StaticArray<char, 64> out;
    TextOutputArchive o(&out);
    int i = -3;
    unsigned u = 255;
    bool b = true;
    EXPECT_TRUE(o.serialize(i));
    EXPECT_TRUE(o.serialize(u));
    EXPECT_TRUE(o.serialize(b));
    EXPECT_EQ(text(out), "-3 0xff 1");

    const std::string t = text(out);
    TextInputArchive in(t.c_str());
    int i2 = 0;
    unsigned u2 = 0;
    bool b2 = false;
    EXPECT_TRUE(in.serialize(i2));
    EXPECT_TRUE(in.serialize(u2));
    EXPECT_TRUE(in.serialize(b2));
    EXPECT_EQ(i2, -3);
    EXPECT_EQ(u2, 255u);
    EXPECT_TRUE(b2);
}

template <class T>
std::string tokenOf(T value)
{
    StaticArray<char, 1100> out;
    TextOutputArchive o(&out);
    EXPECT_TRUE(o.serialize(value));
    return text(out);
}

TEST(TextArchive, TokenOfEveryType)
{
    EXPECT_EQ(tokenOf<double>(0.5), "0.5");
    EXPECT_EQ(tokenOf<double>(100.0), "100");
    EXPECT_EQ(tokenOf<double>(1e-7), "0");
    EXPECT_EQ(tokenOf<double>(-0.25), "-0.25");
    EXPECT_EQ(tokenOf<double>(1e300).size(), 301u + 0u);  // all digits, no fraction
    EXPECT_EQ(tokenOf<float>(0.5f), "0.5");
    EXPECT_EQ(tokenOf<float>(1.5f), "1.5");
    EXPECT_EQ(tokenOf<lib::u64>(0xFFFFFFFFFFFFFFFFull), "0xffffffffffffffff");
    EXPECT_EQ(tokenOf<lib::i64>(-9000000000ll), "-9000000000");
    EXPECT_EQ(tokenOf<lib::u32>(10), "0xa");
    EXPECT_EQ(tokenOf<lib::i32>(-7), "-7");
    EXPECT_EQ(tokenOf<lib::u16>(65535), "0xffff");
    EXPECT_EQ(tokenOf<lib::i16>(-2), "-2");
    EXPECT_EQ(tokenOf<lib::u8>(255), "0xff");
    EXPECT_EQ(tokenOf<lib::i8>(-1), "-1");
    EXPECT_EQ(tokenOf<bool>(false), "0");
}

TEST(TextArchive, ConstOutputEqualsNonConst)
{
    StaticArray<char, 32> a, b;
    TextOutputArchive oa(&a), ob(&b);
    const int c = -42;
    int n = -42;
    const double cd = 2.5;
    double nd = 2.5;
    EXPECT_TRUE(oa.serialize(c));
    EXPECT_TRUE(oa.serialize(cd));
    EXPECT_TRUE(ob.serialize(n));
    EXPECT_TRUE(ob.serialize(nd));
    EXPECT_EQ(text(a), text(b));
}

TEST(TextArchive, WrongDirectionFails)
{
    TextInputArchive in("5");
    const int c = 1;
    EXPECT_FALSE(in.serialize(c));
    EXPECT_FALSE(in.writeString("x"));
    int v = 0;
    EXPECT_TRUE(in.serialize(v));  // nothing was consumed by the refusals
    EXPECT_EQ(v, 5);

    StaticArray<char, 8> out;
    TextOutputArchive o(&out);
    StaticArray<char, 8> s;
    EXPECT_FALSE(o.readString(&s));
    EXPECT_EQ(out.size(), 0u);
}

TEST(TextArchive, NumberReads)
{
    const struct {
        const char* text;
        bool ok;
        int value;
        ptrdiff_t cursorAfter;
    } cases[] = {
        {"12", true, 12, 2},   {"12x", false, 99, 0}, {"  7 8", true, 7, 4}, {"\t7", false, 99, 0},
        {"-0x10", false, 99, 0}, {"0x10 ", true, 16, 5}, {"", false, 99, 0},  {"   ", false, 99, 3},
        {"5 6", true, 5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextInputArchive in(c.text);
        int v = 99;
        EXPECT_EQ(in.serialize(v), c.ok);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(in.cursor() - in.begin(), c.cursorAfter);
    }
    TextInputArchive two("  7 8");
    int a = 0, b = 0;
    EXPECT_TRUE(two.serialize(a));
    EXPECT_TRUE(two.serialize(b));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_FALSE(two.serialize(a));
}

TEST(TextArchive, NarrowingKeepsLowBits)
{
    TextInputArchive in("300 -1 65536 0x1ff 2 0");
    lib::u8 u8v = 0;
    lib::u16 u16v = 0;
    lib::i16 i16v = 5;
    lib::i8 i8v = 0;
    bool t = false, f = true;
    EXPECT_TRUE(in.serialize(u8v));
    EXPECT_TRUE(in.serialize(u16v));
    EXPECT_TRUE(in.serialize(i16v));
    EXPECT_TRUE(in.serialize(i8v));
    EXPECT_TRUE(in.serialize(t));
    EXPECT_TRUE(in.serialize(f));
    EXPECT_EQ(u8v, 44);
    EXPECT_EQ(u16v, 65535);
    EXPECT_EQ(i16v, 0);
    EXPECT_EQ(i8v, -1);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
}

TEST(TextArchive, FractionReads)
{
    TextInputArchive in("0.5 .25 -3 1e3");
    double d = 0;
    float f = 0;
    EXPECT_TRUE(in.serialize(d));
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(in.serialize(f));
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(in.serialize(d));
    EXPECT_EQ(d, -3.0);
    EXPECT_FALSE(in.serialize(d)) << "no exponent: 1 glued to e";
    EXPECT_EQ(d, -3.0);
}

struct StringCase {
    const char* value;
    const char* written;
};

// Quoted when empty or holding a space or a double quote; backslash escapes
// inside quotes only; double-byte characters are never split or escaped.
const StringCase kStrings[] = {
    {"ab", "ab"},
    {"a b", "\"a b\""},
    {"", "\"\""},
    {"a\\b", "a\\b"},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"back\\ slash", "\"back\\\\ slash\""},
    {"\x81\x5C", "\x81\x5C"},
    {"\x81\x5C x", "\"\x81\x5C x\""},
    {"\xE0\x22z", "\xE0\x22z"},                     // the trail byte 0x22 is no quote
    {"\x82\xA0 \x82\xA2", "\"\x82\xA0 \x82\xA2\""},  // two double-byte characters
    {"\xF0\x5C y", "\"\xF0\\\\ y\""},               // 0xF0 is no lead byte
};

TEST(TextArchive, StringTokensRoundTrip)
{
    for (const StringCase& c : kStrings) {
        SCOPED_TRACE(c.written);
        StaticArray<char, 64> out;
        TextOutputArchive o(&out);
        EXPECT_TRUE(o.writeString(c.value));
        EXPECT_EQ(text(out), c.written);

        const std::string written = text(out);
        TextInputArchive in(written.data(), written.data() + written.size());
        StaticArray<char, 64> back;
        EXPECT_TRUE(in.readString(&back));
        EXPECT_STREQ(back.data(), c.value);
        EXPECT_EQ(in.cursor(), in.end());
    }
}

TEST(TextArchive, StringsBetweenNumbers)
{
    StaticArray<char, 64> out;
    TextOutputArchive o(&out);
    int n = 1;
    EXPECT_TRUE(o.serialize(n));
    EXPECT_TRUE(o.writeString("two words"));
    EXPECT_TRUE(o.writeString(""));
    EXPECT_TRUE(o.serialize(n));
    EXPECT_EQ(text(out), "1 \"two words\" \"\" 1");

    const std::string t = text(out);
    TextInputArchive in(t.c_str());
    int a = 0, b = 0;
    StaticArray<char, 32> s1, s2;
    EXPECT_TRUE(in.serialize(a));
    EXPECT_TRUE(in.readString(&s1));
    EXPECT_TRUE(in.readString(&s2));
    EXPECT_TRUE(in.serialize(b));
    EXPECT_STREQ(s1.data(), "two words");
    EXPECT_STREQ(s2.data(), "");
    EXPECT_EQ(b, 1);
}

TEST(TextArchive, StringReadFailures)
{
    {
        // A bare token longer than the array: consumed, not stored, fails.
        TextInputArchive in("abcdefgh next");
        StaticArray<char, 4> small;
        EXPECT_FALSE(in.readString(&small));
        EXPECT_EQ(*in.cursor(), ' ');
        StaticArray<char, 8> next;
        EXPECT_TRUE(in.readString(&next));
        EXPECT_STREQ(next.data(), "next");
    }
    {
        // No room left for the terminating zero.
        TextInputArchive in("abcd");
        StaticArray<char, 4> exact;
        EXPECT_FALSE(in.readString(&exact));
    }
    {
        // Missing closing quote: failed, and every later read fails.
        TextInputArchive in("\"open 5");
        StaticArray<char, 16> s;
        EXPECT_FALSE(in.readString(&s));
        EXPECT_TRUE(in.failed());
        int v = 0;
        EXPECT_FALSE(in.serialize(v));
    }
    {
        // A backslash or a lead byte as the last byte inside quotes.
        for (const char* t : {"\"ab\\", "\"ab\x81"}) {
            TextInputArchive in(t);
            StaticArray<char, 16> s;
            EXPECT_FALSE(in.readString(&s));
            EXPECT_TRUE(in.failed());
        }
    }
    {
        // A null array still consumes the token and fails.
        TextInputArchive in("word 3");
        EXPECT_FALSE(in.readString(nullptr));
        int v = 0;
        EXPECT_TRUE(in.serialize(v));
        EXPECT_EQ(v, 3);
    }
    {
        // At the end: the empty string.
        TextInputArchive in("   ");
        StaticArray<char, 4> s;
        EXPECT_TRUE(in.readString(&s));
        EXPECT_STREQ(s.data(), "");
    }
}

TEST(TextArchive, OutputStopsWhenFull)
{
    StaticArray<char, 5> out;
    TextOutputArchive o(&out);
    int a = 123, b = 456;
    EXPECT_TRUE(o.serialize(a));
    EXPECT_FALSE(o.serialize(b));
    EXPECT_TRUE(o.failed());
    EXPECT_EQ(text(out), "123 4");
    int c = 1;
    EXPECT_FALSE(o.serialize(c));
    EXPECT_FALSE(o.writeString("x"));
    EXPECT_EQ(out.size(), 5u);

    // Full exactly before the separator.
    StaticArray<char, 3> three;
    TextOutputArchive o3(&three);
    EXPECT_TRUE(o3.serialize(a));
    EXPECT_FALSE(o3.serialize(a));
    EXPECT_EQ(text(three), "123");

    // No array at all.
    TextOutputArchive none(nullptr);
    EXPECT_FALSE(none.serialize(a));
}

TEST(TextArchive, EmptyArchiveReadsNothing)
{
    TextInputArchive in;
    int v = 4;
    EXPECT_FALSE(in.serialize(v));
    EXPECT_EQ(v, 4);
    StaticArray<char, 4> s;
    EXPECT_TRUE(in.readString(&s));
    EXPECT_STREQ(s.data(), "");
    TextInputArchive nul(static_cast<const char*>(nullptr));
    EXPECT_FALSE(nul.serialize(v));
}

}  // namespace
