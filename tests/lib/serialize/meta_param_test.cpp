#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/archive/InputBxmArchive.h"
#include "lib/hash/Crc32.h"
#include "lib/serialize/Serializable.h"
#include "lib/serialize/serial_env.h"
#include "lib/xml/XmlTree.h"

namespace {

using lib::MetaParam;
using serialtest::SerialTest;
using serialtest::textOf;

std::string code(const char* typeName)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", CalcCrc32String(typeName));
    return text;
}

std::string toText(MetaParam& p)
{
    lib::DynamicArray<char, sys::GlobalAllocator> out;
    lib::TextOutputArchive o(&out);
    EXPECT_TRUE(p.serialize(o));
    return std::string(out.data() ? out.data() : "", out.size());
}

MetaParam sample()
{
    MetaParam p;
    MetaParam::Value five, vec;
    EXPECT_TRUE(five.set(5));
    EXPECT_TRUE(vec.set(Hw::cVec3{1, 0.5f, -2}));
    EXPECT_TRUE(p.append("a", five));
    EXPECT_TRUE(p.append("b", vec));
    return p;
}

void expectSample(MetaParam& p)
{
    ASSERT_EQ(p.size(), 2u);
    EXPECT_STREQ(p[0].name.c_str(), "a");
    EXPECT_STREQ(p[1].name.c_str(), "b");
    ASSERT_NE(p[0].value.get<int>(), nullptr);
    EXPECT_EQ(*p[0].value.get<int>(), 5);
    ASSERT_NE(p[1].value.get<Hw::cVec3>(), nullptr);
    EXPECT_EQ(p[1].value.get<Hw::cVec3>()->y, 0.5f);
    EXPECT_EQ(p[1].value.get<Hw::cVec3>()->z, -2.0f);
}

TEST_F(SerialTest, EmptySetIsJustItsCount)
{
    MetaParam p;
    EXPECT_EQ(toText(p), "0x0");
    MetaParam back = sample();
    lib::TextInputArchive in("0x0");
    EXPECT_TRUE(back.serialize(in));
    EXPECT_EQ(back.size(), 0u);
    EXPECT_EQ(back.entries(), nullptr);
}

TEST_F(SerialTest, SetRoundTripsThroughText)
{
    MetaParam p = sample();
    const std::string t = toText(p);
    EXPECT_EQ(t, "0x2 a " + code("int") + " 5 b " + code("cVec3") + " 1 0.5 -2");
    MetaParam back;
    lib::TextInputArchive in(t.data(), t.data() + t.size());
    EXPECT_TRUE(back.serialize(in));
    expectSample(back);
    EXPECT_EQ(back[0].name, p[0].name) << "names are the shared records";
    EXPECT_EQ(back[1].value.getTypeId(), p[1].value.getTypeId());
}

TEST_F(SerialTest, SetsNestAndTravelAsValues)
{
    MetaParam inner = sample();
    MetaParam outer;
    MetaParam::Value nested, text;
    ASSERT_TRUE(nested.set(inner));
    ASSERT_TRUE(text.set(lib::HashedString<>("x y")));
    ASSERT_TRUE(outer.append("inner", nested));
    ASSERT_TRUE(outer.append("label", text));
    const std::string t = toText(outer);
    MetaParam back;
    lib::TextInputArchive in(t.data(), t.data() + t.size());
    ASSERT_TRUE(back.serialize(in)) << t;
    ASSERT_EQ(back.size(), 2u);
    ASSERT_NE(back[0].value.get<MetaParam>(), nullptr);
    expectSample(*back[0].value.get<MetaParam>());
    EXPECT_STREQ(back[1].value.get<lib::HashedString<>>()->c_str(), "x y");

    // The value kind's own text form is the same token sequence.
    MetaParam::Value whole;
    ASSERT_TRUE(whole.set(outer));
    lib::DynamicArray<char, sys::GlobalAllocator> out;
    ASSERT_TRUE(whole.impl()->writeText(out));
    EXPECT_EQ(textOf(out), t);
}

TEST_F(SerialTest, CopiesAreDeepButShareNames)
{
    MetaParam p = sample();
    MetaParam copy(p);
    *copy[0].value.get<int>() = 99;
    EXPECT_EQ(*p[0].value.get<int>(), 5);
    EXPECT_EQ(copy[0].name.record(), p[0].name.record());
    MetaParam assigned;
    assigned = copy;
    EXPECT_EQ(*assigned[0].value.get<int>(), 99);
    MetaParam moved(std::move(assigned));
    EXPECT_EQ(assigned.size(), 0u);
    EXPECT_EQ(moved.size(), 2u);
}

TEST_F(SerialTest, DamagedEntryKeepsTheOnesBefore)
{
    const std::string t = "0x3 a " + code("int") + " 5 b 0x1234 9 c " + code("int") + " 6";
    MetaParam p = sample();
    lib::TextInputArchive in(t.c_str());
    EXPECT_FALSE(p.serialize(in));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_STREQ(p[0].name.c_str(), "a");
    EXPECT_EQ(*p[0].value.get<int>(), 5);

    // A missing count fails and leaves the set empty.
    MetaParam q = sample();
    lib::TextInputArchive bad("zz");
    EXPECT_FALSE(q.serialize(bad));
    EXPECT_EQ(q.size(), 0u);

    // A huge count with nothing behind it ends at the first missing entry.
    MetaParam r;
    lib::TextInputArchive huge("0xffffffff");
    EXPECT_FALSE(r.serialize(huge));
    EXPECT_EQ(r.size(), 0u);
}

TEST_F(SerialTest, SetRoundTripsThroughBxm)
{
    // The element shape of a set: count, then value/name/code/body per entry.
    cXmlTree tree;
    const int32_t root = tree.addChild(0, "root");
    tree.setNodeValue(tree.addChild(root, "count"), "3");
    auto entry = [&](const char* name, const char* type, const char* body) {
        const int32_t v = tree.addChild(root, "value");
        tree.setNodeValue(tree.addChild(v, "name"), name);
        tree.setNodeValue(tree.addChild(v, "code"), code(type).c_str());
        if (body) tree.setNodeValue(tree.addChild(v, "body"), body);
    };
    entry("a", "int", "5");
    entry("b", "cVec3", "1 0.5 -2");
    entry("\"c d\"", "DynamicIntArray", nullptr);
    // The array's own members sit in the body element.
    const int32_t lastValue = tree.getChild(root, 3);
    const int32_t body = tree.addChild(lastValue, "body");
    tree.setNodeValue(tree.addChild(body, "size"), "2");
    tree.setNodeValue(tree.addChild(body, "value"), "10");
    tree.setNodeValue(tree.addChild(body, "value"), "20");
    std::vector<uint8_t> image;
    ASSERT_TRUE(tree.writeBinary(image));

    sys::InputBxmArchive a;
    ASSERT_TRUE(a.open(image.data(), uint32_t(image.size())));
    ASSERT_TRUE(a.beginNode("root", 0));
    MetaParam p;
    ASSERT_TRUE(p.serialize(a));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(*p[0].value.get<int>(), 5);
    EXPECT_EQ(p[1].value.get<Hw::cVec3>()->x, 1.0f);
    EXPECT_STREQ(p[2].name.c_str(), "c d");
    const auto* ints = p[2].value.get<lib::DynamicIntArray>();
    ASSERT_NE(ints, nullptr);
    ASSERT_EQ(ints->size(), 2u);
    EXPECT_EQ((*ints)[1], 20);
}

TEST_F(SerialTest, UnregisteredCodeInBxmKeepsEntriesBefore)
{
    cXmlTree tree;
    const int32_t root = tree.addChild(0, "root");
    tree.setNodeValue(tree.addChild(root, "count"), "2");
    int32_t v = tree.addChild(root, "value");
    tree.setNodeValue(tree.addChild(v, "name"), "a");
    tree.setNodeValue(tree.addChild(v, "code"), code("float").c_str());
    tree.setNodeValue(tree.addChild(v, "body"), "0.25");
    v = tree.addChild(root, "value");
    tree.setNodeValue(tree.addChild(v, "name"), "b");
    tree.setNodeValue(tree.addChild(v, "code"), "0xabcdef");
    std::vector<uint8_t> image;
    ASSERT_TRUE(tree.writeBinary(image));

    sys::InputBxmArchive a;
    ASSERT_TRUE(a.open(image.data(), uint32_t(image.size())));
    ASSERT_TRUE(a.beginNode("root", 0));
    MetaParam p;
    EXPECT_FALSE(p.serialize(a));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(*p[0].value.get<float>(), 0.25f);
}

}  // namespace
