#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/string/CString.h"
#include "lib/string/CStringHelpers.h"
#include "lib/string/text_heap_env.h"

namespace {

using texttest::LimitedHeap;
using texttest::TextTest;
using texttest::textOf;

class CStringTest : public TextTest {};

std::string yes(bool b) { return b ? "true" : "false"; }

// One operation on a string holding `subject`, its answer as text.
struct Case {
    const char* what;
    const char* subject;
    std::function<std::string(cString&)> run;
    std::string expected;
};

TEST_F(CStringTest, OperationsTable)
{
    Hw::cHeap* heap = &g_GlobalHeap;
    const std::vector<Case> cases = {
        {"equalsN 2 bytes", "abc", [&](cString& s) { return yes(s.equalsN(cString("abd", heap), 2)); }, "true"},
        {"equalsN beyond both", "abc", [&](cString& s) { return yes(s.equalsN(cString("abd", heap), 4)); }, "false"},
        {"equalsN of text", "abc", [](cString& s) { return yes(s.equalsN("abx", 3)); }, "false"},
        {"equalsN 0", "", [](cString& s) { return yes(s.equalsN("abc", 0)); }, "true"},
        {"equals", "abc", [](cString& s) { return yes(s.equals("abc") && s.notEquals("ab")); }, "true"},
        {"equalsIgnoreCase", "Node", [](cString& s) { return yes(s.equalsIgnoreCase("NODE")); }, "true"},
        {"equalsIgnoreCase longer", "Node", [](cString& s) { return yes(s.equalsIgnoreCase("Nodes")); }, "false"},
        {"startsWithIgnoreCase", "Element", [](cString& s) { return yes(s.startsWithIgnoreCase("ELEM", 4)); }, "true"},
        // A two-byte character cut by the compared range never matches, even
        // against the same bytes.
        {"two-byte cut by n", "\x82\xA0z", [](cString& s) { return yes(s.startsWithIgnoreCase("\x82\xA0z", 1)); },
         "false"},
        {"two-byte whole", "\x82\xA0z", [](cString& s) { return yes(s.startsWithIgnoreCase("\x82\xA0Z", 3)); },
         "true"},
        // The second byte of a two-byte character is compared exactly, never
        // folded ("A" is a valid trail byte).
        {"two-byte exact", "\x82\x41", [](cString& s) { return yes(s.equalsIgnoreCase("\x82\x61")); }, "false"},
        {"replaceAll grows", "aXa", [](cString& s) {
             const size_t n = s.replaceAll("a", "aa");
             return std::to_string(n) + textOf(s);
         },
         "5aaXaa"},
        {"replaceAll to empty", "aXbX", [](cString& s) {
             const size_t n = s.replaceAll("X", "");
             return std::to_string(n) + textOf(s);
         },
         "2ab"},
        {"replaceAll folds", "ABab", [](cString& s) {
             const size_t n = s.replaceAll("b", "-");
             return std::to_string(n) + textOf(s);
         },
         "4A-a-"},
        {"replaceAll empty from", "abc", [](cString& s) {
             const size_t n = s.replaceAll("", "x");
             return std::to_string(n) + textOf(s);
         },
         "3abc"},
        {"replaceAll of strings", "x.y.z",
         [&](cString& s) {
             const size_t n = s.replaceAll(cString(".", heap), cString("::", heap));
             return std::to_string(n) + textOf(s);
         },
         "7x::y::z"},
        {"findFirstOf", "item[n]",
         [](cString& s) {
             size_t at = 99;
             const bool found = s.findFirstOf("/[", &at);
             return yes(found) + std::to_string(at);
         },
         "true4"},
        {"findFirstOf none", "item",
         [](cString& s) { return yes(s.findFirstOf("/[", nullptr)); }, "false"},
        {"findChar skips two-byte characters", "\x81/a/",
         [](cString& s) {
             size_t at = 99;
             const bool found = s.findChar('/', &at);
             return yes(found) + std::to_string(at);
         },
         "true3"},
        {"findCharIgnoreCase", "abCd",
         [](cString& s) {
             size_t at = 99;
             const bool found = s.findCharIgnoreCase('c', &at);
             return yes(found) + std::to_string(at);
         },
         "true2"},
        {"findIgnoreCase", "one/TWO/three",
         [](cString& s) {
             size_t at = 99;
             const bool found = s.findIgnoreCase("two", &at);
             return yes(found) + std::to_string(at) + yes(s.findIgnoreCase("four", nullptr));
         },
         "true4false"},
        {"findIgnoreCase longer than the text", "ab", [](cString& s) { return yes(s.findIgnoreCase("abc", nullptr)); },
         "false"},
        {"afterFirstSlash", "root/a/b",
         [&](cString& s) {
             cString out("junk", heap);
             s.afterFirstSlash(out);
             return textOf(out) + "|" + yes(s.hasNoSlash());
         },
         "a/b|false"},
        {"afterFirstSlash without one", "root",
         [&](cString& s) {
             cString out("junk", heap);
             s.afterFirstSlash(out);
             return "[" + textOf(out) + "]" + yes(s.hasNoSlash());
         },
         "[]true"},
        {"tryInt 12x", "12x",
         [](cString& s) {
             int v = -1;
             const bool ok = s.tryInt(&v);
             return yes(ok) + std::to_string(v);
         },
         "true12"},
        {"tryInt x", "x",
         [](cString& s) {
             int v = -1;
             const bool ok = s.tryInt(&v);
             return yes(ok) + std::to_string(v);
         },
         "false0"},
        {"tryHex", "1fz",
         [](cString& s) {
             unsigned v = 0;
             const bool ok = s.tryHex(&v);
             return yes(ok) + std::to_string(v) + "|" + std::to_string(s.toUInt());
         },
         "true31|1"},
        {"toFloat", "-2.5e1", [](cString& s) { return std::to_string(int(s.toFloat())); }, "-25"},
        {"cStr of empty", "", [](cString& s) { return std::string("[") + s.cStr() + "]"; }, "[]"},
        {"copyTo", "abcdef",
         [](cString& s) {
             char buffer[4] = {'x', 'x', 'x', 'x'};
             s.copyTo(buffer, sizeof buffer);
             char whole[8];
             return std::string(buffer) + "|" + s.copyTo(whole, sizeof whole);
         },
         "abc|abcdef"},
        {"concat", "ab",
         [](cString& s) {
             const cString joined = s.concat("cd");
             EXPECT_EQ(joined.heap(), &g_GlobalHeap);
             return textOf(joined) + textOf(s);
         },
         "abcdab"},
    };
    for (const Case& c : cases) {
        cString s(c.subject, heap);
        EXPECT_EQ(c.run(s), c.expected) << c.what;
    }
}

TEST_F(CStringTest, NumbersFormatWhole)
{
    Hw::cHeap* heap = &g_GlobalHeap;
    EXPECT_EQ(textOf(cString(-42, heap)), "-42");
    EXPECT_EQ(textOf(cString(4000000000u, heap)), "4000000000");
    EXPECT_EQ(textOf(cString(1.5f, heap)), "1.500000");
    cString s(heap);
    EXPECT_TRUE(s.assignHex(0xBEEFu));
    EXPECT_EQ(textOf(s), "beef");
    // Longer than 15 characters: formatted whole, nothing overruns.
    s = 1e30f;
    EXPECT_EQ(std::strtod(s.cStr(), nullptr), double(1e30f));
    s = -FLT_MAX;
    EXPECT_EQ(std::strtod(s.cStr(), nullptr), -double(FLT_MAX));
    s = int(-2147483647 - 1);
    EXPECT_EQ(textOf(s), "-2147483648");
}

TEST_F(CStringTest, AHeapThatRefusesGrowthKeepsTheOldText)
{
    LimitedHeap heap;
    cString s("abc", &heap);
    heap.setBudget(0);
    EXPECT_FALSE(s.append('d'));
    EXPECT_FALSE(s.append(cString("xyz", &g_GlobalHeap)));
    EXPECT_EQ(textOf(s), "abc");
    EXPECT_EQ(s.replaceAll("b", "bbbb"), 3u);
    EXPECT_EQ(textOf(s), "abc");
    // Shrinking and same-size edits need no block.
    EXPECT_EQ(s.replaceAll("b", ""), 2u);
    EXPECT_EQ(textOf(s), "ac");
    // Without room for the terminated copy the copy is empty, not garbage.
    EXPECT_STREQ(s.cStr(), "");
    heap.setBudget(-1);
    EXPECT_TRUE(s.append('d'));
    EXPECT_STREQ(s.cStr(), "acd");
}

TEST_F(CStringTest, GrowthIsExact)
{
    cString s("ab", &g_GlobalHeap);
    EXPECT_EQ(s.capacity(), 2u);
    s.append('c');
    EXPECT_EQ(s.capacity(), 3u);
    s.clear();
    EXPECT_EQ(s.capacity(), 3u);  // clearing keeps the block
    EXPECT_TRUE(s.assign("xy"));
    EXPECT_EQ(s.capacity(), 3u);
}

TEST_F(CStringTest, BorrowedTextIsEditedInPlaceAndLeftBehindOnGrowth)
{
    char text[] = {'a', 'b', 'c'};
    {
        LimitedHeap heap;
        cString s(&heap, text, sizeof text);
        EXPECT_TRUE(s.isBorrowed());
        EXPECT_EQ(s.capacity(), 3u);
        EXPECT_EQ(s.replaceAll("b", ""), 2u);  // shrinks in the borrowed bytes
        EXPECT_EQ(std::string(text, 2), "ac");
        EXPECT_TRUE(s.append('d'));  // room left in the borrowed bytes
        EXPECT_EQ(std::string(text, 3), "acd");
        EXPECT_EQ(heap.allocations(), 0);
        heap.setBudget(0);
        EXPECT_FALSE(s.append('e'));
        EXPECT_EQ(textOf(s), "acd");
        EXPECT_TRUE(s.isBorrowed());
        heap.setBudget(-1);
        EXPECT_TRUE(s.append('e'));
        EXPECT_FALSE(s.isBorrowed());
        EXPECT_EQ(s.capacity(), 4u);
        EXPECT_EQ(textOf(s), "acde");
        EXPECT_EQ(std::string(text, 3), "acd");  // the borrowed bytes stay as they were
        cString moved(std::move(s));
        EXPECT_STREQ(moved.cStr(), "acde");
        cString other(&heap, text, 2);
        other = std::move(moved);
        EXPECT_EQ(textOf(other), "acde");
    }
    // Nothing tried to free the array: the strings above ended without fault.
    EXPECT_EQ(text[0], 'a');
}

TEST(CStringHelpers, Searches)
{
    const char* text = "a,b;c";
    EXPECT_EQ(strFindAny(text, ";,"), text + 1);
    EXPECT_EQ(strFindAny(text, "xyz"), nullptr);
    EXPECT_EQ(strFindAny("", ","), nullptr);
    EXPECT_EQ(strFindAny(text, ""), nullptr);
    EXPECT_EQ(strFindLastAny(text, ";,"), text + 3);
    EXPECT_EQ(strFindLastAny(text, "q"), nullptr);
}

TEST(CStringHelpers, CompareTextPointersSorts)
{
    std::vector<const char*> names = {"beta", "\xE0z", "alpha", "al", "beta"};
    std::qsort(names.data(), names.size(), sizeof(const char*), compareTextPointers);
    // Unsigned bytes: 0xE0 sorts after every ASCII letter.
    EXPECT_STREQ(names[0], "al");
    EXPECT_STREQ(names[1], "alpha");
    EXPECT_STREQ(names[2], "beta");
    EXPECT_STREQ(names[4], "\xE0z");
    const char* a = "x";
    const char* b = "x";
    EXPECT_EQ(compareTextPointers(&a, &b), 0);
}

TEST(CStringHelpers, CopyCharsKeepsWholeCharacters)
{
    struct Row {
        const char* source;
        size_t size;
        size_t maxCharacters;
        const char* expected;
    };
    const Row rows[] = {
        {"\x82\xA0\x82\xA2", 4, 10, "\x82\xA0"},  // the second character and the terminator do not fit
        {"\x82\xA0\x82\xA2", 5, 10, "\x82\xA0\x82\xA2"},
        {"abcdef", 4, 10, "abc"},
        {"abcdef", 10, 2, "ab"},
        {"a\x82\xA0", 3, 10, "a"},  // never cut inside a character
        {"a\x82", 8, 10, "a"},      // a lead byte before the terminator ends the copy
        {"abc", 1, 10, ""},
    };
    for (const Row& r : rows) {
        char buffer[16];
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(copyChars(buffer, r.size, r.source, r.maxCharacters), buffer);
        EXPECT_STREQ(buffer, r.expected) << r.source << " size " << r.size;
        EXPECT_EQ(buffer[r.size], 'Z') << "wrote past the size";
    }
    char untouched = 'Z';
    copyChars(&untouched, 0, "abc", 3);
    EXPECT_EQ(untouched, 'Z');
}

}  // namespace
