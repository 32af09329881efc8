#include "system/hash/NameHash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameHash, KnownValueIgnoresLetterCase)
{
    EXPECT_EQ(NameHash("abc"), 891568578u);
    EXPECT_EQ(NameHash("ABC"), 891568578u);
    EXPECT_EQ(NameHash("aBc"), 891568578u);
    // The standard CRC-32 check value of "123456789" is 0xCBF43926.
    EXPECT_EQ(NameHash("123456789"), 0xCBF43926u & 0x7FFFFFFFu);
}

TEST(NameHash, NoNameHashesToZero)
{
    EXPECT_EQ(NameHash(""), 0u);
    EXPECT_EQ(NameHashBytes(nullptr, 3), 0u);
    EXPECT_EQ(NameHashBytes("abc", 0), 0u);
}

TEST(NameHash, LengthLimit)
{
    std::string name127(127, 'x');
    std::string name128(128, 'x');
    EXPECT_NE(NameHash(name127.c_str()), 0u);
    EXPECT_EQ(NameHash(name128.c_str()), 0u);
    EXPECT_EQ(NameHash(std::string(1000, 'x').c_str()), 0u);
    EXPECT_EQ(NameHashBytes(name128.data(), 128), 0u);
    EXPECT_EQ(NameHashBytes(name128.data(), 127), NameHash(name127.c_str()));
}

TEST(NameHash, OnlyAsciiCapitalsAreFolded)
{
    // Bytes just outside A..Z, digits, punctuation and high bytes are kept.
    const char* pairs[][2] = {{"@", "`"}, {"[", "{"}, {"\xC1", "\xE1"}, {"1_", "1-"}};
    for (auto& p : pairs) EXPECT_NE(NameHash(p[0]), NameHash(p[1])) << p[0];
    // A Shift-JIS trail byte in the A..Z range is folded like any other byte.
    EXPECT_EQ(NameHash("\x83" "A"), NameHash("\x83" "a"));
    // Bit 31 is always clear.
    for (const char* n : {"em0010", "Bone_Head", "\xFF\xFE\xFD", "a"})
        EXPECT_EQ(NameHash(n) & 0x80000000u, 0u) << n;
}

}  // namespace
