// Reading members from a text XML document.
#include <gtest/gtest.h>

#include <string>

#include "lib/archive/InputXmlArchive.h"
#include "lib/string/text_heap_env.h"
#include "system/container/Array.h"

namespace {

using texttest::TextTest;
using texttest::textOf;

class InputXmlArchiveTest : public TextTest {
protected:
    void open(const std::string& text) { ASSERT_TRUE(archive_.open(text.data(), text.size())) << text; }
    int readInt()
    {
        lib::i32 v = -999;
        EXPECT_TRUE(archive_.serialize(v));
        return v;
    }
    int member(const char* name)
    {
        if (!archive_.beginNode(name, 0)) return -1;
        const int v = readInt();
        EXPECT_TRUE(archive_.endNode(name, 0));
        return v;
    }

    sys::InputXmlArchive archive_;
};

TEST_F(InputXmlArchiveTest, Kind)
{
    EXPECT_TRUE(archive_.isInput());
    EXPECT_FALSE(archive_.isBinary());
    EXPECT_FALSE(archive_.isNamed());
    EXPECT_FALSE(archive_.isFlat());
    EXPECT_EQ(archive_.current(), &archive_.document());
    EXPECT_FALSE(archive_.document().hasChildren());
}

TEST_F(InputXmlArchiveTest, MembersInOrderAreFoundAnEarlierOneIsNot)
{
    open("<r><a>1</a><b>2</b><c>3</c></r>");
    ASSERT_TRUE(archive_.beginNode("r", 0));
    EXPECT_EQ(member("a"), 1);
    EXPECT_EQ(member("c"), 3);
    EXPECT_EQ(member("b"), -1);  // stored before the member read last
    EXPECT_EQ(member("A"), -1);  // names match exactly
}

TEST_F(InputXmlArchiveTest, AMissResumesAfterTheLastMemberFound)
{
    open("<r><a>1</a><b>2</b><a>3</a></r>");
    ASSERT_TRUE(archive_.beginNode("r", 0));
    EXPECT_EQ(member("a"), 1);
    EXPECT_EQ(member("missing"), -1);
    // Still after the first a, not from the first child again.
    EXPECT_EQ(member("a"), 3);
}

TEST_F(InputXmlArchiveTest, SiblingsOfOneNameInOrder)
{
    open("<list><value>10</value><value>20</value><value>30</value></list>");
    ASSERT_TRUE(archive_.beginNode("list", 0));
    EXPECT_EQ(member("value"), 10);
    EXPECT_EQ(member("value"), 20);
    EXPECT_EQ(member("value"), 30);
    EXPECT_EQ(member("value"), -1);
}

TEST_F(InputXmlArchiveTest, ValuesFromOneText)
{
    open("<v>12 13</v><w>300 -1 x</w><s>\"a b\" c</s>");
    ASSERT_TRUE(archive_.beginNode("v", 0));
    EXPECT_EQ(readInt(), 12);
    EXPECT_EQ(readInt(), 13);
    ASSERT_TRUE(archive_.endNode("v", 0));
    ASSERT_TRUE(archive_.beginNode("w", 0));
    lib::u8 u = 0;
    lib::i8 i = 0;
    EXPECT_TRUE(archive_.serialize(u));
    EXPECT_EQ(u, 300 & 0xFF);
    EXPECT_TRUE(archive_.serialize(i));
    EXPECT_EQ(i, -1);
    u = 7;
    EXPECT_FALSE(archive_.serialize(u));  // "x" is no int
    EXPECT_EQ(u, 7);
    ASSERT_TRUE(archive_.endNode("w", 0));
    ASSERT_TRUE(archive_.beginNode("s", 0));
    lib::DynamicArray<char, sys::GlobalAllocator> text;
    EXPECT_TRUE(archive_.readString(&text));
    EXPECT_STREQ(text.data(), "a b");
}

TEST_F(InputXmlArchiveTest, EndNodeRereadsTheParentsText)
{
    open("<r>7 8<a>1</a></r>");
    ASSERT_TRUE(archive_.beginNode("r", 0));
    EXPECT_EQ(readInt(), 7);
    EXPECT_EQ(member("a"), 1);
    EXPECT_EQ(readInt(), 7);
    EXPECT_EQ(readInt(), 8);
}

TEST_F(InputXmlArchiveTest, EndNodeAtTheDocumentChangesNothing)
{
    open("<a>1</a><b>2</b>");
    EXPECT_EQ(member("a"), 1);
    EXPECT_FALSE(archive_.endNode("x", 0));
    EXPECT_EQ(archive_.current(), &archive_.document());
    EXPECT_EQ(member("b"), 2);  // the resume point survived
}

TEST_F(InputXmlArchiveTest, OpenReportsAMalformedText)
{
    cString error(&g_GlobalHeap);
    const std::string bad = "<a><b></a>";
    EXPECT_FALSE(archive_.open(bad.data(), bad.size(), &error));
    EXPECT_EQ(textOf(error), "Not match End Tag.");
    EXPECT_FALSE(archive_.document().hasChildren());
    EXPECT_FALSE(archive_.beginNode("a", 0));
    open("<a>5</a>");
    EXPECT_EQ(member("a"), 5);
}

}  // namespace
