#include "lib/text/Multibyte.h"
#include "lib/util/TextCase.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextCase, ConversionSkipsDoubleByteCharacters)
{
    // 0x82 0x61 is one double-byte character whose second byte is 'a'.
    char text[] = "Ab\x82\x61" "Cd\xE0" "Z";
    toUpperInPlace(text);
    EXPECT_EQ(std::string(text), std::string("AB\x82\x61" "CD\xE0Z"));
    toLowerInPlace(text);
    EXPECT_EQ(std::string(text), std::string("ab\x82\x61" "cd\xE0Z"));
    EXPECT_EQ(lib::sjisCharBytes(0x81), 2);
    EXPECT_EQ(lib::sjisCharBytes(0xA0), 1);
    EXPECT_EQ(lib::sjisCharBytes(0xEF), 2);
    EXPECT_EQ(lib::sjisCharBytes('a'), 1);
}

TEST(TextCase, LeadByteBeforeTheTerminatorEndsTheWalk)
{
    char buf[8] = {'a', '\x82', '\0', 'b', 'c', '\0', 0, 0};
    toUpperInPlace(buf);
    EXPECT_EQ(buf[0], 'A');
    EXPECT_EQ(buf[3], 'b');  // beyond the terminator: untouched
    replaceChar(buf, 'b', 'x', false, true);
    EXPECT_EQ(buf[3], 'b');
}

TEST(TextCase, ReplaceChar)
{
    struct Case {
        const char* in;
        char from, to;
        bool ignoreCase, all;
        const char* expect;
    } cases[] = {
        {"banana", 'a', 'o', false, false, "bonana"},
        {"banana", 'a', 'o', false, true, "bonono"},
        {"AbaA", 'a', '_', true, true, "_b__"},
        {"AbaA", 'a', '_', false, true, "Ab_A"},
        {"\x82\x61" "a", 'a', 'z', false, true, "\x82\x61z"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        replaceChar(s.data(), c.from, c.to, c.ignoreCase, c.all);
        EXPECT_EQ(s, c.expect) << c.in;
    }
}
