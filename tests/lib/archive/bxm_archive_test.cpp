#include "lib/archive/InputBxmArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/archive/ArchiveHelpers.h"
#include "lib/hash/Crc32.h"
#include "lib/serialize/Serializable.h"
#include "lib/xml/XmlTree.h"
#include "lib/serialize/serial_env.h"

namespace {

using serialtest::SerialTest;

// A document built with the editable tree and written with the ".bxm" writer.
struct Doc {
    cXmlTree tree;
    std::vector<uint8_t> image;

    int32_t add(int32_t parent, const char* name, const char* value = nullptr)
    {
        const int32_t n = tree.addChild(parent, name);
        if (value) tree.setNodeValue(n, value);
        return n;
    }
    const std::vector<uint8_t>& build()
    {
        image.clear();
        EXPECT_TRUE(tree.writeBinary(image));
        return image;
    }
};

bool openDoc(sys::InputBxmArchive& a, Doc& d)
{
    const auto& img = d.build();
    return a.open(img.data(), uint32_t(img.size()));
}

int readInt(lib::Archive& a, const char* name, bool* found)
{
    int v = -99;
    *found = a.beginNode(name, lib::getTypeId<int>());
    if (*found) {
        EXPECT_TRUE(a.serialize(v));
        a.endNode(name, lib::getTypeId<int>());
    }
    return v;
}

TEST_F(SerialTest, BxmKindsAnswer)
{
    sys::InputBxmArchive a;
    EXPECT_TRUE(a.isInput());
    EXPECT_FALSE(a.isBinary());
    EXPECT_FALSE(a.isNamed());
    EXPECT_FALSE(a.isFlat());
    EXPECT_FALSE(a.beginNode("x", 0)) << "nothing open";
    EXPECT_FALSE(a.endNode("x", 0));
    EXPECT_FALSE(a.open(nullptr, 0));
    const char junk[] = "not an image at all";
    EXPECT_FALSE(a.open(junk, sizeof junk));
    EXPECT_FALSE(a.beginNode("x", 0));
}

TEST_F(SerialTest, BxmMembersInOrder)
{
    Doc d;
    const int32_t root = d.add(0, "root");
    d.add(root, "b", "2");
    d.add(root, "a", "1");
    {
        sys::InputBxmArchive a;
        ASSERT_TRUE(openDoc(a, d));
        ASSERT_TRUE(a.beginNode("root", 0));
        bool found = false;
        EXPECT_EQ(readInt(a, "a", &found), 1);
        EXPECT_TRUE(found);
        readInt(a, "b", &found);
        EXPECT_FALSE(found) << "b lies before a";
    }
    {
        sys::InputBxmArchive a;
        ASSERT_TRUE(openDoc(a, d));
        ASSERT_TRUE(a.beginNode("root", 0));
        bool fb = false, fa = false;
        EXPECT_EQ(readInt(a, "b", &fb), 2);
        EXPECT_EQ(readInt(a, "a", &fa), 1);
        EXPECT_TRUE(fb && fa);
    }
}

TEST_F(SerialTest, BxmMissingMemberRestartsTheSearch)
{
    Doc d;
    const int32_t root = d.add(0, "root");
    d.add(root, "a", "1");
    d.add(root, "c", "3");
    sys::InputBxmArchive a;
    ASSERT_TRUE(openDoc(a, d));
    ASSERT_TRUE(a.beginNode("root", 0));
    bool found = false;
    EXPECT_EQ(readInt(a, "c", &found), 3);
    readInt(a, "b", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(readInt(a, "a", &found), 1) << "after a failed search the next starts at the first child";
    EXPECT_TRUE(found);
}

TEST_F(SerialTest, BxmRepeatedSiblingsAndParentText)
{
    Doc d;
    const int32_t root = d.add(0, "root", "7 8");
    d.add(root, "value", "10");
    d.add(root, "value", "20");
    d.add(root, "value", "30");
    d.add(root, "pair", "12 13");
    sys::InputBxmArchive a;
    ASSERT_TRUE(openDoc(a, d));
    ASSERT_TRUE(a.beginNode("root", 0));
    bool found = false;
    EXPECT_EQ(readInt(a, "value", &found), 10);
    EXPECT_EQ(readInt(a, "value", &found), 20);
    EXPECT_EQ(readInt(a, "value", &found), 30);
    readInt(a, "value", &found);
    EXPECT_FALSE(found);

    ASSERT_TRUE(a.beginNode("pair", 0));
    int x = 0, y = 0;
    EXPECT_TRUE(a.serialize(x));
    EXPECT_TRUE(a.serialize(y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 13);
    EXPECT_TRUE(a.endNode("pair", 0));
    // The parent's text is read again from its start.
    EXPECT_TRUE(a.serialize(x));
    EXPECT_EQ(x, 7);
    EXPECT_TRUE(a.endNode("root", 0));
    EXPECT_EQ(a.depth(), 1u);
    EXPECT_TRUE(a.endNode("", 0));
    EXPECT_EQ(a.depth(), 0u);
    EXPECT_FALSE(a.serialize(x)) << "no element: empty text";
    EXPECT_FALSE(a.endNode("", 0));
}

TEST_F(SerialTest, BxmValuesAndBytes)
{
    Doc d;
    const int32_t root = d.add(0, "root");
    d.add(root, "u8", "300");
    d.add(root, "i8", "-1");
    d.add(root, "bad", "12x");
    d.add(root, "vec", "1 0.5 -2");
    d.add(root, "name", "\"two words\"");
    d.add(root, "count", "0x10");
    sys::InputBxmArchive a;
    ASSERT_TRUE(openDoc(a, d));
    ASSERT_TRUE(a.beginNode("root", 0));
    lib::u8 u = 0;
    lib::i8 i = 0;
    ASSERT_TRUE(a.beginNode("u8", 0));
    EXPECT_TRUE(a.serialize(u));
    a.endNode("u8", 0);
    EXPECT_EQ(u, 44);
    ASSERT_TRUE(a.beginNode("i8", 0));
    EXPECT_TRUE(a.serialize(i));
    a.endNode("i8", 0);
    EXPECT_EQ(i, -1);
    int bad = 5;
    ASSERT_TRUE(a.beginNode("bad", 0));
    EXPECT_FALSE(a.serialize(bad));
    a.endNode("bad", 0);
    EXPECT_EQ(bad, 5);
    Hw::cVec3 v{};
    EXPECT_TRUE(serializeNamedVec3(a, "vec", &v.x));
    EXPECT_EQ(v.y, 0.5f);
    EXPECT_EQ(v.z, -2.0f);
    lib::HashedString<> s;
    EXPECT_TRUE(serializeNamedString(a, "name", s));
    EXPECT_STREQ(s.c_str(), "two words");
    uint32_t count = 0;
    EXPECT_TRUE(serializeNamedU32(a, "count", &count));
    EXPECT_EQ(count, 16u);
    EXPECT_FALSE(serializeNamedU32(a, "missing", &count));
    EXPECT_EQ(count, 16u);
}

TEST_F(SerialTest, BxmLongValuesAreReadWhole)
{
    // Texts of more than 1,023 characters: a string and a list of numbers.
    std::string longName(3000, 'n');
    std::string numbers;
    for (int k = 0; k < 400; ++k) numbers += std::to_string(k) + " ";
    Doc d;
    const int32_t root = d.add(0, "root");
    d.add(root, "name", longName.c_str());
    d.add(root, "numbers", numbers.c_str());
    sys::InputBxmArchive a;
    ASSERT_TRUE(openDoc(a, d));
    ASSERT_TRUE(a.beginNode("root", 0));
    lib::HashedString<> s;
    EXPECT_TRUE(serializeNamedString(a, "name", s));
    EXPECT_EQ(std::strlen(s.c_str()), 3000u);
    ASSERT_TRUE(a.beginNode("numbers", 0));
    int last = -1;
    for (int k = 0; k < 400; ++k) ASSERT_TRUE(a.serialize(last)) << k;
    EXPECT_EQ(last, 399);
}

TEST_F(SerialTest, BxmObjectIds)
{
    sys::setObjIdNameTable(
        [](const char* t) -> eObjId { return std::strcmp(t, "em0010") == 0 ? 0x20010u : 0xFFFFFFFFu; }, nullptr);
    Doc d;
    const int32_t root = d.add(0, "root");
    d.add(root, "a", "eObjInvalid");
    d.add(root, "b", "em0010");
    d.add(root, "c", "unknown");
    sys::InputBxmArchive ar;
    ASSERT_TRUE(openDoc(ar, d));
    ASSERT_TRUE(ar.beginNode("root", 0));
    for (const auto& [name, expected] : {std::pair{"a", 0xFFFFFFFFu}, {"b", 0x20010u}, {"c", 0xFFFFFFFFu}}) {
        eObjId id = 7;
        ASSERT_TRUE(ar.beginNode(name, 0));
        EXPECT_TRUE(sys::serializeObjId(ar, id));
        ar.endNode(name, 0);
        EXPECT_EQ(id, expected) << name;
    }
    sys::setObjIdNameTable(nullptr, nullptr);

    // Without a table every id is written as eObjInvalid.
    lib::StaticArray<char, 32> out;
    lib::TextOutputArchive o(&out);
    eObjId id = 0x20010u;
    EXPECT_TRUE(sys::serializeObjId(o, id));
    EXPECT_EQ(serialtest::textOf(out), "eObjInvalid");
}

// One holder value in the element shape: "code" then "body".
void addHolder(Doc& d, int32_t parent, const char* typeName, const char* body)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", CalcCrc32String(typeName));
    d.add(parent, "code", code);
    if (body) d.add(parent, "body", body);
}

TEST_F(SerialTest, BxmHolderCodeAndBody)
{
    Doc d;
    const int32_t root = d.add(0, "root");
    const int32_t v1 = d.add(root, "v1");
    addHolder(d, v1, "cVec3", "1 2 3");
    const int32_t v2 = d.add(root, "v2");
    addHolder(d, v2, "int", nullptr);  // no body: the int reads as 0
    const int32_t v3 = d.add(root, "v3");
    d.add(v3, "code", "0");
    const int32_t v4 = d.add(root, "v4");
    const int32_t body = d.add(v4, "code", "0x1");
    (void)body;

    sys::InputBxmArchive a;
    ASSERT_TRUE(openDoc(a, d));
    ASSERT_TRUE(a.beginNode("root", 0));
    lib::SerializableAny<sys::MetaParamSystem::Allocator> h1, h2, h3, h4;
    ASSERT_TRUE(a.beginNode("v1", 0));
    EXPECT_TRUE(h1.serialize(a));
    a.endNode("v1", 0);
    ASSERT_NE(h1.get<Hw::cVec3>(), nullptr);
    EXPECT_EQ(h1.get<Hw::cVec3>()->z, 3.0f);
    ASSERT_TRUE(a.beginNode("v2", 0));
    EXPECT_TRUE(h2.serialize(a));
    a.endNode("v2", 0);
    ASSERT_NE(h2.get<int>(), nullptr);
    EXPECT_EQ(*h2.get<int>(), 0);
    ASSERT_TRUE(h3.set(4));
    ASSERT_TRUE(a.beginNode("v3", 0));
    EXPECT_TRUE(h3.serialize(a));
    a.endNode("v3", 0);
    EXPECT_EQ(*h3.get<int>(), 4);
    ASSERT_TRUE(a.beginNode("v4", 0));
    EXPECT_FALSE(h4.serialize(a));
    a.endNode("v4", 0);
    EXPECT_TRUE(h4.empty());
    EXPECT_EQ(a.currentElement(), root);
}

TEST_F(SerialTest, BxmStringArrayMissingElementsAreNull)
{
    Doc d;
    const int32_t root = d.add(0, "root");
    d.add(root, "size", "3");
    d.add(root, "value", "first");
    sys::InputBxmArchive a;
    ASSERT_TRUE(openDoc(a, d));
    ASSERT_TRUE(a.beginNode("root", 0));
    lib::sany_detail::SerializableAnyImplT<lib::DynamicStringArray> s{lib::DynamicStringArray{}};
    EXPECT_TRUE(s.serialize(a));
    ASSERT_EQ(s.value().size(), 3u);
    EXPECT_STREQ(s.value()[0].c_str(), "first");
    EXPECT_TRUE(s.value()[1].isNull());
    // The failed search reset the resume point, so the third element finds
    // the first "value" again.
    EXPECT_STREQ(s.value()[2].c_str(), "first");
}

}  // namespace

TEST_F(SerialTest, BxmMissingKeysLeaveEveryTarget)
{
    Doc d;
    const int32_t root = d.add(0, "root");
    d.add(root, "present", "5");
    sys::InputBxmArchive a;
    ASSERT_TRUE(openDoc(a, d));
    ASSERT_TRUE(a.beginNode("root", 0));
    uint32_t u = 77;
    float xyz[3] = {1.0f, 2.0f, 3.0f};
    lib::HashedString<> text;
    text = "kept";
    EXPECT_FALSE(serializeNamedU32(a, "count", &u));
    EXPECT_FALSE(serializeNamedVec3(a, "position", xyz));
    EXPECT_FALSE(serializeNamedString(a, "label", text));
    bool found = true;
    EXPECT_EQ(readInt(a, "other", &found), -99);
    EXPECT_FALSE(found);
    EXPECT_EQ(u, 77u);
    EXPECT_EQ(xyz[0], 1.0f);
    EXPECT_EQ(xyz[2], 3.0f);
    EXPECT_STREQ(text.c_str(), "kept");
    EXPECT_TRUE(serializeNamedU32(a, "present", &u));
    EXPECT_EQ(u, 5u);
}
