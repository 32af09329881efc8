#include "lib/reflect/PropertyLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/xml/XmlBinary.h"
#include "lib/xml/XmlTree.h"

namespace {

template <class C, class M>
uint32_t offsetIn(const C& object, const M& member)
{
    return uint32_t(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object));
}

// An embedded settings object with two saved properties.
class cPart : public cObject {
public:
    const ClassDescriptor* getClassDescriptor() const override { return &descriptor(); }
    static const ClassDescriptor& descriptor();

    int32_t id = 0;
    float weight = 0;
};

const ClassDescriptor& cPart::descriptor()
{
    static ClassDescriptor cls = [] {
        ClassDescriptor c{"cPart", uint32_t(sizeof(cPart)), &cObject::sClass};
        return c;
    }();
    static PropertyDescriptor props[2];
    static bool once = [] {
        cPart p;
        props[0] = {"id", kPropI32, offsetIn(p, p.id), 1, kPropertySaved};
        props[1] = {"weight", kPropF32, offsetIn(p, p.weight), 1, kPropertySaved};
        addProperty(&cls, &props[0]);
        addProperty(&cls, &props[1]);
        return true;
    }();
    (void)once;
    return cls;
}

// A settings object with one property of every type code.
class cSettings : public cObject {
public:
    const ClassDescriptor* getClassDescriptor() const override { return &descriptor(); }
    static const ClassDescriptor& descriptor();

    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    float f32 = 0;
    double f64 = 0;
    float v2[2] = {};
    float v3[3] = {};
    float v4b[4] = {};
    float v4c[4] = {};
    float v4d[4] = {};
    uint32_t packed = 0;
    float m_scale[6] = {};
    cPart parts[2];
    int32_t odd = 0;      // type code 16: never loaded
    int32_t unsaved = 0;  // loaded, but not written
    int32_t longName = 0;
    int32_t name63 = 0;
};

const std::string kLong64(64, 'L');
const std::string kName63(63, 'S');

const ClassDescriptor& cSettings::descriptor()
{
    static ClassDescriptor cls{"cSettings", uint32_t(sizeof(cSettings)), &cObject::sClass};
    static std::vector<PropertyDescriptor> props;
    static bool once = [] {
        cSettings s;
        const uint32_t saved = kPropertySaved | 2;
        props = {
            {"u8", kPropU8, offsetIn(s, s.u8), 1, saved},
            {"u16", kPropU16, offsetIn(s, s.u16), 1, saved},
            {"u32", kPropU32, offsetIn(s, s.u32), 1, saved},
            {"u64", kPropU64, offsetIn(s, s.u64), 1, saved},
            {"i8", kPropI8, offsetIn(s, s.i8), 1, saved},
            {"i16", kPropI16, offsetIn(s, s.i16), 1, saved},
            {"i32", kPropI32, offsetIn(s, s.i32), 1, saved},
            {"f32", kPropF32, offsetIn(s, s.f32), 1, saved},
            {"f64", kPropF64, offsetIn(s, s.f64), 1, saved},
            {"v2", kPropVec2, offsetIn(s, s.v2), 1, saved},
            {"v3", kPropVec3, offsetIn(s, s.v3), 1, saved},
            {"v4b", kPropVec4b, offsetIn(s, s.v4b), 1, saved},
            {"v4c", kPropVec4c, offsetIn(s, s.v4c), 1, saved},
            {"v4d", kPropVec4d, offsetIn(s, s.v4d), 1, saved},
            {"packed", kPropPacked, offsetIn(s, s.packed), 1, 0},
            {"m_scale", kPropF32, offsetIn(s, s.m_scale), 6, 6},
            {"parts", kPropEmbeddedObject, offsetIn(s, s.parts), 2, saved},
            {"odd", 16, offsetIn(s, s.odd), 1, saved},
            {"unsaved", kPropI32, offsetIn(s, s.unsaved), 1, 0},
            {kLong64.c_str(), kPropI32, offsetIn(s, s.longName), 1, 0},
            {kName63.c_str(), kPropI32, offsetIn(s, s.name63), 1, 0},
        };
        for (PropertyDescriptor& p : props) addProperty(&cls, &p);
        return true;
    }();
    (void)once;
    return cls;
}

// <root> with one child per property.
struct Doc {
    cXmlTree tree;
    int32_t prop(const char* name, const char* value = nullptr, const char* attribute = "name")
    {
        const int32_t p = tree.addChild(0, "prop");
        if (name) tree.setAttribute(p, attribute, name);
        if (value) tree.setNodeValue(p, value);
        return p;
    }
    void values(int32_t parent, std::initializer_list<const char*> texts)
    {
        for (const char* t : texts) tree.setNodeValue(tree.addChild(parent, "value"), t);
    }
};

TEST(PropertyLoader, NamesMatchExactlyAttributeInAnyCase)
{
    Doc d;
    d.prop("i32", "5");
    d.prop("U8", "9");                    // property names are case-sensitive
    d.prop("u16", "7", "NAME");           // the attribute name is not
    d.prop(nullptr, "3");                 // no name: skipped
    d.prop("nothing", "4");               // no such property
    d.prop("odd", "8");                   // type code 16: ignored
    cSettings s;
    loadProperties(d.tree, 0, &s);
    EXPECT_EQ(s.i32, 5);
    EXPECT_EQ(s.u8, 0);
    EXPECT_EQ(s.u16, 7);
    EXPECT_EQ(s.odd, 0);
}

TEST(PropertyLoader, WholeNamesAreCompared)
{
    // The whole attribute text is compared: a 64-character name is found, and
    // a longer text does not match a 63-character name that it begins with.
    Doc d;
    d.prop(kLong64.c_str(), "64");
    d.prop((kName63 + "X").c_str(), "1");
    cSettings s;
    loadProperties(d.tree, 0, &s);
    EXPECT_EQ(s.longName, 64);
    EXPECT_EQ(s.name63, 0);
    Doc exact;
    exact.prop(kName63.c_str(), "63");
    loadProperties(exact.tree, 0, &s);
    EXPECT_EQ(s.name63, 63);
}

TEST(PropertyLoader, ArraysTakeTheirCountAndScalarsGoToElementZero)
{
    Doc d;
    d.values(d.prop("m_scale"), {"1", "2", "3", "4", "5", "6", "7", "8"});
    cSettings s;
    loadProperties(d.tree, 0, &s);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s.m_scale[k], float(k + 1));

    // Fewer children leave the remaining elements unchanged.
    Doc fewer;
    fewer.values(fewer.prop("m_scale"), {"10", "20"});
    loadProperties(fewer.tree, 0, &s);
    EXPECT_EQ(s.m_scale[0], 10.0f);
    EXPECT_EQ(s.m_scale[1], 20.0f);
    EXPECT_EQ(s.m_scale[2], 3.0f);

    // Exactly one child: element 0 is read from the prop itself (empty: 0).
    Doc one;
    one.values(one.prop("m_scale"), {"50"});
    loadProperties(one.tree, 0, &s);
    EXPECT_EQ(s.m_scale[0], 0.0f);
    EXPECT_EQ(s.m_scale[1], 20.0f);

    // A value on the prop itself goes to element 0 of an array.
    Doc single;
    single.prop("m_scale", "2.5");
    loadProperties(single.tree, 0, &s);
    EXPECT_EQ(s.m_scale[0], 2.5f);
}

TEST(PropertyLoader, EveryTypeCode)
{
    Doc d;
    d.prop("u8", "300");
    d.prop("u16", "65535");
    d.prop("u32", "4000000000");
    d.prop("u64", "18446744073709551615");
    d.prop("i8", "-5");
    d.prop("i16", "65535");
    d.prop("i32", "-7");
    d.prop("f32", "0.25");
    d.prop("f64", "-1.5");
    d.prop("v2", "1 2");
    d.prop("v3", "1 2 3");
    d.prop("v4b", "1 2 3 4");
    d.prop("v4c", "5 6 7 8");
    d.prop("v4d", "9 10 11 12");
    d.prop("packed", "7");
    d.prop("unsaved", "11");
    cSettings s;
    s.packed = 0xAABBCC00u;
    loadProperties(d.tree, 0, &s);
    EXPECT_EQ(s.u8, 44);
    EXPECT_EQ(s.u16, 65535);
    EXPECT_EQ(s.u32, 4000000000u);
    EXPECT_EQ(s.u64, ~0ull);
    EXPECT_EQ(s.i8, -5);
    EXPECT_EQ(s.i16, -1);
    EXPECT_EQ(s.i32, -7);
    EXPECT_EQ(s.f32, 0.25f);
    EXPECT_EQ(s.f64, -1.5);
    EXPECT_EQ(s.v2[1], 2.0f);
    EXPECT_EQ(s.v3[2], 3.0f);
    EXPECT_EQ(s.v4b[3], 4.0f);
    EXPECT_EQ(s.v4c[0], 5.0f);
    EXPECT_EQ(s.v4d[3], 12.0f);
    EXPECT_EQ(s.packed, 0xAABBCC07u) << "the number goes into the first byte";
    EXPECT_EQ(s.unsaved, 11);
}

TEST(PropertyLoader, EmbeddedObjectsAndOwnClassOnly)
{
    Doc d;
    const int32_t parts = d.prop("parts");
    for (int k = 0; k < 2; ++k) {
        const int32_t v = d.tree.addChild(parts, "value");
        const int32_t id = d.tree.addChild(v, "prop");
        d.tree.setAttribute(id, "name", "id");
        d.tree.setNodeValue(id, k == 0 ? "3" : "4");
        const int32_t w = d.tree.addChild(v, "prop");
        d.tree.setAttribute(w, "name", "weight");
        d.tree.setNodeValue(w, "0.5");
    }
    cSettings s;
    loadProperties(d.tree, 0, &s);
    EXPECT_EQ(s.parts[0].id, 3);
    EXPECT_EQ(s.parts[1].id, 4);
    EXPECT_EQ(s.parts[1].weight, 0.5f);

    // A cPart's properties are not the cSettings' ones.
    Doc other;
    other.prop("id", "9");
    loadProperties(other.tree, 0, &s);
    EXPECT_EQ(s.i32, 0);
}

// Equality of everything written and read back losslessly (the packed form
// is read into its first byte only, so it is not saved here).
void expectSame(const cSettings& a, const cSettings& b)
{
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.u64, b.u64);
    EXPECT_EQ(a.i8, b.i8);
    EXPECT_EQ(a.i16, b.i16);
    EXPECT_EQ(a.i32, b.i32);
    EXPECT_EQ(a.f32, b.f32);
    EXPECT_EQ(a.f64, b.f64);
    EXPECT_EQ(0, std::memcmp(a.v2, b.v2, sizeof a.v2));
    EXPECT_EQ(0, std::memcmp(a.v3, b.v3, sizeof a.v3));
    EXPECT_EQ(0, std::memcmp(a.v4b, b.v4b, sizeof a.v4b));
    EXPECT_EQ(0, std::memcmp(a.v4c, b.v4c, sizeof a.v4c));
    EXPECT_EQ(0, std::memcmp(a.v4d, b.v4d, sizeof a.v4d));
    EXPECT_EQ(0, std::memcmp(a.m_scale, b.m_scale, sizeof a.m_scale));
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(a.parts[k].id, b.parts[k].id);
        EXPECT_EQ(a.parts[k].weight, b.parts[k].weight);
    }
}

TEST(PropertyLoader, SavedObjectRoundTripsThroughBxm)
{
    cSettings s;
    s.u8 = 200;
    s.u16 = 60000;
    s.u32 = 4000000000u;
    s.u64 = 0xFEDCBA9876543210ull;
    s.i8 = -100;
    s.i16 = -1;
    s.i32 = -2000000000;
    s.f32 = -0.0f;
    s.f64 = 2.5;
    s.v2[0] = 1.5f;
    s.v2[1] = -0.0f;
    s.v3[0] = 0.125f;
    s.v3[2] = -3;
    for (int k = 0; k < 4; ++k) s.v4b[k] = s.v4c[k] = s.v4d[k] = float(k) * 0.5f;
    for (int k = 0; k < 6; ++k) s.m_scale[k] = 1.0f + float(k);
    s.parts[0].id = 17;
    s.parts[0].weight = 0.75f;
    s.parts[1].id = -1;
    s.parts[1].weight = 100;
    s.unsaved = 5;

    cXmlTree tree;
    const int32_t root = tree.addChild(0, "root");
    tree.writeProperties(root, &s);
    // The shape: one "prop" per saved property, "value" children for arrays.
    EXPECT_EQ(tree.getChildCount(root), 17);  // "odd" is saved too, without a value
    const int32_t scale = tree.getChild(root, 14);
    EXPECT_STREQ(tree.getValueText(tree.findAttribute(scale, "name")), "m_scale");
    EXPECT_EQ(tree.getChildCount(scale), 6);
    EXPECT_STREQ(tree.getNodeValueText(tree.getChild(root, 7)), "0") << "negative zero is written 0";
    EXPECT_STREQ(tree.getNodeValueText(tree.getChild(root, 9)), "1.5 -0");
    EXPECT_STREQ(tree.getNodeValueText(tree.getChild(root, 5)), "65535");

    std::vector<uint8_t> image;
    ASSERT_TRUE(tree.writeBinary(image));
    cXmlBinary reader;
    ASSERT_EQ(reader.attach(image.data(), uint32_t(image.size())), 1);
    cSettings back;
    loadProperties(reader, reader.findChild(0, "root"), &back);
    expectSame(s, back);
    EXPECT_FALSE(std::signbit(back.f32));
    EXPECT_EQ(back.unsaved, 0) << "not saved";
    reader.detach();
}

TEST(PropertyLoader, NullsAreHarmless)
{
    Doc d;
    d.prop("i32", "1");
    loadProperties(d.tree, 0, nullptr);
    cSettings s;
    loadProperties(d.tree, -1, &s);
    loadProperties(d.tree, 12345, &s);
    EXPECT_EQ(s.i32, 0);
    cXmlTree t;
    t.writeProperties(0, nullptr);
    t.writeProperties(99, &s);
    EXPECT_EQ(t.getChildCount(0), 0);
}

}  // namespace
