#include "lib/xml/XmlBinary.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "lib/xml/bxm_image.h"

using namespace bxmtest;

namespace {

// root
//   Id "10"   ID="7" name="first"
//   id "20"
//     leaf "-3"
//   Id "1.5  2.5"
struct SmallDoc {
    Pool pool;
    std::vector<RawNode> nodes;
    std::vector<RawEntry> entries;

    SmallDoc()
    {
        const uint32_t root = pool.add("root");
        const uint32_t Id = pool.add("Id");
        const uint32_t id = pool.add("id");
        entries = {{root, kNoValue},
                   {Id, pool.add("10")},
                   {pool.add("ID"), pool.add("7")},
                   {pool.add("name"), pool.add("first")},
                   {id, pool.add("20")},
                   {Id, pool.add("1.5  2.5")},
                   {pool.add("leaf"), pool.add("-3")}};
        nodes = {{3, 1, 0, 0}, {0, 0, 2, 1}, {1, 4, 0, 4}, {0, 0, 0, 5}, {0, 0, 0, 6}};
    }
    std::vector<uint8_t> image() const { return buildImage(nodes, entries, pool); }
};

// One node (the root) whose value is `text`: the typed getters read it.
std::vector<uint8_t> valueImage(const std::string& text)
{
    Pool pool;
    const uint32_t name = pool.add("v");
    const uint32_t attr = pool.add("a");
    const uint32_t value = pool.add(text);
    return buildImage({{0, 0, 1, 0}}, {{name, value}, {attr, value}}, pool);
}

}  // namespace

TEST(XmlBinary, WalksNodesAndAttributes)
{
    const SmallDoc doc;
    const auto image = doc.image();
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    EXPECT_TRUE(xml.isLoaded());
    EXPECT_EQ(xml.getRoot(), 0);
    EXPECT_EQ(xml.getChildCount(0), 3);
    EXPECT_EQ(xml.getChild(0, 0), 1);
    EXPECT_EQ(xml.getChild(0, 2), 3);
    EXPECT_EQ(xml.getChild(0, 3), -1);
    EXPECT_EQ(xml.getChild(0, -1), -1);
    EXPECT_TRUE(xml.isNodeName(0, "root"));

    // Node names are case-sensitive, attribute names are not.
    EXPECT_EQ(xml.findChild(0, "Id"), 1);
    EXPECT_EQ(xml.findChild(0, "id"), 2);
    EXPECT_EQ(xml.findChild(0, "ID"), -1);
    EXPECT_FALSE(xml.isNodeName(1, "id"));
    EXPECT_EQ(xml.findAttribute(1, "id"), 2);
    EXPECT_EQ(xml.findAttribute(1, "NAME"), 3);
    EXPECT_EQ(xml.findAttribute(1, "missing"), -1);
    EXPECT_TRUE(xml.isName(2, "ID"));
    EXPECT_FALSE(xml.isName(2, "id"));

    int32_t found[4] = {-7, -7, -7, -7};
    EXPECT_EQ(xml.findChildren(0, "Id", found, 4), 2);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 3);
    EXPECT_EQ(found[2], -7);
    // The capacity bounds the writes, not the count.
    found[0] = -7;
    EXPECT_EQ(xml.findChildren(0, "Id", found, 1), 2);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 3);
    EXPECT_EQ(xml.findChildren(0, "Id", nullptr, 0), 2);

    // Attributes are the entries right after the node's own, range-checked.
    EXPECT_EQ(xml.getAttributeCount(1), 2);
    EXPECT_EQ(xml.getAttribute(1, 0), 2);
    EXPECT_EQ(xml.getAttribute(1, 1), 3);
    EXPECT_EQ(xml.getAttribute(1, 2), -1);
    EXPECT_EQ(xml.getAttribute(3, 0), -1);
    int32_t v = 0;
    xml.getValueI32(xml.getAttribute(1, 0), &v);
    EXPECT_EQ(v, 7);
    xml.getNodeValueI32(xml.findChild(xml.findChild(0, "id"), "leaf"), &v);
    EXPECT_EQ(v, -3);

    char name[16];
    EXPECT_EQ(xml.getNodeName(4, nullptr, 0), 4u);
    EXPECT_EQ(xml.getNodeName(4, name, sizeof(name)), 0u);
    EXPECT_STREQ(name, "leaf");
    EXPECT_EQ(xml.getName(3, name, sizeof(name)), 0u);
    EXPECT_STREQ(name, "name");
    EXPECT_STREQ(xml.getValueText(3), "first");
    EXPECT_STREQ(xml.nodeValueText(2), "20");

    float two[2] = {0, 0};
    xml.getNodeValueVec2b(3, two);
    EXPECT_FLOAT_EQ(two[0], 1.5f);
    EXPECT_FLOAT_EQ(two[1], 2.5f);

    // Without a parent table there are no parents.
    EXPECT_EQ(xml.getParent(4), -1);
    xml.detach();
    EXPECT_FALSE(xml.isLoaded());
}

TEST(XmlBinary, MinusOneAndOutOfRangeIndicesAnswerEmpty)
{
    const SmallDoc doc;
    const auto image = doc.image();
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    for (int32_t bad : {-1, 5, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(xml.getChildCount(bad), 0);
        EXPECT_EQ(xml.getChild(bad, 0), -1);
        EXPECT_EQ(xml.findChild(bad, "leaf"), -1);
        EXPECT_EQ(xml.findChildren(bad, "leaf", nullptr, 0), 0);
        EXPECT_EQ(xml.getAttributeCount(bad), 0);
        EXPECT_EQ(xml.findAttribute(bad, "id"), -1);
        EXPECT_EQ(xml.getAttribute(bad, 0), -1);
        EXPECT_EQ(xml.getNodeValueText(bad), nullptr);
        EXPECT_EQ(xml.getParent(bad), -1);
        EXPECT_FALSE(xml.isNodeName(bad, "root"));
        int32_t untouched = 42;
        xml.getNodeValueI32(bad, &untouched);
        EXPECT_EQ(untouched, 42);
        char buffer[8] = "xyz";
        EXPECT_EQ(xml.getNodeName(bad, nullptr, 0), 0u);
        EXPECT_EQ(xml.getNodeValueString(bad, buffer, sizeof(buffer)), 0u);
        EXPECT_STREQ(buffer, "");
    }
    for (int32_t bad : {-1, 7, 70000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(xml.getValueText(bad), nullptr);
        EXPECT_EQ(xml.getNameText(bad), nullptr);
        EXPECT_FALSE(xml.isName(bad, "ID"));
        float f[3] = {9, 9, 9};
        xml.getValueVec3(bad, f);
        EXPECT_EQ(f[0], 9.0f);
    }
    EXPECT_EQ(xml.findChild(0, nullptr), -1);
}

TEST(XmlBinary, MissingValuesReadAsTheEmptyText)
{
    // Short form: 0xFFFF. Long form: any offset with the top bit set.
    for (bool longForm : {false, true}) {
        SCOPED_TRACE(longForm);
        Pool pool;
        const uint32_t name = pool.add("n");
        if (longForm) pool.padTo(70000);
        const auto image = buildImage({{0, 0, 1, 0}}, {{name, kNoValue}, {name, 0x80000001u}}, pool);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
        EXPECT_EQ(xml.usesLongEntries(), longForm);
        EXPECT_STREQ(xml.getNodeValueText(0), "");
        EXPECT_STREQ(xml.getValueText(1), "");
        int32_t i = 5;
        xml.getNodeValueI32(0, &i);
        EXPECT_EQ(i, 0);
        float f = 5;
        xml.getValueF32(1, &f);
        EXPECT_EQ(f, 0.0f);
        char buffer[4] = "abc";
        EXPECT_EQ(xml.getNodeValueString(0, buffer, sizeof(buffer)), 0u);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(xml.getNodeValueString(0, nullptr, 0), 0u);
    }
}

TEST(XmlBinary, PoolSize65535SwitchesToLongEntries)
{
    struct Case {
        size_t pool;
        bool longForm;
        size_t entrySize;
    };
    for (const Case c : {Case{65534, false, 4}, Case{65535, true, 8}, Case{65536, true, 8}}) {
        SCOPED_TRACE(c.pool);
        Pool pool;
        const uint32_t name = pool.add("node");
        const uint32_t value = pool.add("123");
        pool.padTo(c.pool - 4);
        const uint32_t late = pool.add("xyz");  // a value near the end of the pool
        ASSERT_EQ(pool.bytes.size(), c.pool);
        const auto image = buildImage({{0, 0, 1, 0}}, {{name, value}, {name, late}}, pool);
        ASSERT_EQ(image.size(), 16 + 8 + 2 * c.entrySize + c.pool);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
        EXPECT_EQ(xml.usesLongEntries(), c.longForm);
        uint32_t u = 0;
        xml.getNodeValueU32(0, &u);
        EXPECT_EQ(u, 123u);
        EXPECT_STREQ(xml.getValueText(1), "xyz");
    }
}

TEST(XmlBinary, AttachingASmallImageAfterALargeOneReadsShortEntries)
{
    Pool big;
    const uint32_t bn = big.add("big");
    const uint32_t bv = big.add("1");
    big.padTo(70000);
    const auto large = buildImage({{0, 0, 0, 0}}, {{bn, bv}}, big);
    const SmallDoc doc;
    const auto small = doc.image();
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(large.data(), uint32_t(large.size())), 1);
    EXPECT_TRUE(xml.usesLongEntries());
    ASSERT_EQ(xml.attach(small.data(), uint32_t(small.size())), 1);
    EXPECT_FALSE(xml.usesLongEntries());
    EXPECT_EQ(xml.findChild(0, "id"), 2);
    EXPECT_STREQ(xml.getValueText(3), "first");
}

TEST(XmlBinary, ParentTableFromAHeap)
{
    const SmallDoc doc;
    const auto image = doc.image();
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size()), testHeap()), 1);
    EXPECT_EQ(xml.getParent(0), -1);
    EXPECT_EQ(xml.getParent(1), 0);
    EXPECT_EQ(xml.getParent(3), 0);
    EXPECT_EQ(xml.getParent(4), 2);
    for (int32_t n = 0; n < 5; ++n)
        for (int32_t i = 0; i < xml.getChildCount(n); ++i) EXPECT_EQ(xml.getParent(xml.getChild(n, i)), n);
    // Attaching again (here without a heap) frees the table first.
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    EXPECT_EQ(xml.getParent(4), -1);
}

TEST(XmlBinary, NullImageIsNotLoaded)
{
    cXmlBinary xml;
    EXPECT_EQ(xml.attach(nullptr, 100), 0);
    EXPECT_FALSE(xml.isLoaded());
    EXPECT_EQ(xml.getChildCount(0), 0);
    EXPECT_EQ(xml.findChild(0, "x"), -1);
}

TEST(XmlBinary, IntegerConversions)
{
    struct Case {
        const char* text;
        int32_t i32;
        uint32_t u32;
        int16_t i16;
        uint16_t u16;
        int8_t i8;
        uint8_t u8;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0, 0},
        {"42", 42, 42, 42, 42, 42, 42},
        {"  -12abc", -12, 0xFFFFFFF4u, -12, 0xFFF4, -12, 0xF4},
        {"+7", 7, 7, 7, 7, 7, 7},
        {"65535", 65535, 65535, -1, 65535, -1, 255},  // a written signed 16-bit -1 reads back as -1
        {"70000", 70000, 70000, int16_t(70000 & 0xFFFF), uint16_t(70000), int8_t(70000 & 0xFF), uint8_t(70000)},
        {"-1", -1, 0xFFFFFFFFu, -1, 0xFFFF, -1, 0xFF},
        {"4294967295", 2147483647, 0xFFFFFFFFu, -1, 0xFFFF, -1, 0xFF},
        {"99999999999", 2147483647, 0xFFFFFFFFu, -1, 0xFFFF, -1, 0xFF},
        {"-99999999999", int32_t(0x80000000u), 0xFFFFFFFFu, 0, 0xFFFF, 0, 0xFF},
        {"x12", 0, 0, 0, 0, 0, 0},
        {"0x10", 0, 0, 0, 0, 0, 0},  // decimal getters stop at the x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto image = valueImage(c.text);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
        int32_t i32 = 1;
        uint32_t u32 = 1, u32b = 1;
        int16_t i16 = 1;
        uint16_t u16 = 1;
        int8_t i8 = 1;
        uint8_t u8 = 1;
        xml.getNodeValueI32(0, &i32);
        xml.getNodeValueU32(0, &u32);
        xml.getValueU32b(1, &u32b);
        xml.getNodeValueI16(0, &i16);
        xml.getValueU16(1, &u16);
        xml.getNodeValueI8(0, &i8);
        xml.getValueU8(1, &u8);
        EXPECT_EQ(i32, c.i32);
        EXPECT_EQ(u32, c.u32);
        EXPECT_EQ(u32b, c.u32);
        EXPECT_EQ(i16, c.i16);
        EXPECT_EQ(u16, c.u16);
        EXPECT_EQ(i8, c.i8);
        EXPECT_EQ(u8, c.u8);
    }
}

TEST(XmlBinary, HexadecimalAnd64BitConversions)
{
    struct Case {
        const char* text;
        uint32_t hexU32;
        int32_t hexI32;
        uint64_t hexU64;
        uint64_t u64;
        int16_t hexI16;
        uint8_t hexU8;
    };
    const Case cases[] = {
        {"1f", 0x1F, 0x1F, 0x1F, 1, 0x1F, 0x1F},
        {"0x1F", 0x1F, 0x1F, 0x1F, 0, 0x1F, 0x1F},
        {"ffffffff", 0xFFFFFFFFu, -1, 0xFFFFFFFFu, 0, -1, 0xFF},
        {"ffff", 0xFFFF, 0xFFFF, 0xFFFF, 0, -1, 0xFF},
        {"123456789abcdef0", 0xFFFFFFFFu, -1, 0x123456789ABCDEF0ull, 123456789, -1, 0xFF},
        {"18446744073709551615", 0xFFFFFFFFu, -1, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, -1, 0xFF},
        {"0xg", 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto image = valueImage(c.text);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
        uint32_t hu = 1;
        int32_t hi = 1;
        uint64_t h64 = 1, u64 = 1, nodeU64 = 1, nodeH64 = 1;
        int16_t hi16 = 1;
        uint8_t hu8 = 1;
        xml.getNodeValueHexU32(0, &hu);
        xml.getValueHexI32(1, &hi);
        xml.getValueHexU64(1, &h64);
        xml.getNodeValueHexU64(0, &nodeH64);
        xml.getValueU64(1, &u64);
        xml.getNodeValueU64(0, &nodeU64);
        xml.getNodeValueHexI16(0, &hi16);
        xml.getValueHexU8(1, &hu8);
        EXPECT_EQ(hu, c.hexU32);
        EXPECT_EQ(hi, c.hexI32);
        EXPECT_EQ(h64, c.hexU64);
        EXPECT_EQ(nodeH64, c.hexU64);
        EXPECT_EQ(u64, c.u64);
        EXPECT_EQ(nodeU64, c.u64);
        EXPECT_EQ(hi16, c.hexI16);
        EXPECT_EQ(hu8, c.hexU8);
    }
}

TEST(XmlBinary, FloatsUseTheCLocaleAndAtofRules)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"1.25", 1.25}, {"-0.5x", -0.5}, {"1e3", 1000.0}, {"  3", 3.0}, {"abc", 0.0}, {"", 0.0}};
    // A process locale with a decimal comma must not change the reading.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto image = valueImage(c.text);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
        float f = 9, fb = 9, vf = 9;
        double d = 9, vd = 9;
        xml.getNodeValueF32(0, &f);
        xml.getNodeValueF32b(0, &fb);
        xml.getNodeValueF64(0, &d);
        xml.getValueF32b(1, &vf);
        xml.getValueF64(1, &vd);
        EXPECT_FLOAT_EQ(f, float(c.value));
        EXPECT_FLOAT_EQ(fb, float(c.value));
        EXPECT_FLOAT_EQ(vf, float(c.value));
        EXPECT_DOUBLE_EQ(d, c.value);
        EXPECT_DOUBLE_EQ(vd, c.value);
    }
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XmlBinary, VectorsSplitOnSpaceCharactersOnly)
{
    struct Case {
        const char* text;
        float x, y;
    };
    const float kU = -99.0f;  // unchanged
    const Case cases[] = {
        {"1.5  2.5", 1.5f, 2.5f},
        {"1.5\t2.5", 1.5f, kU},
        {" 7 8", 7.0f, 7.0f},
        {"4", 4.0f, kU},
        {"1 2 3", 1.0f, 2.0f},
        {"", 0.0f, kU},
        {"5 ", 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto image = valueImage(c.text);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
        float node[2] = {kU, kU};
        float data[2] = {kU, kU};
        float data2b[2] = {kU, kU};
        xml.getNodeValueVec2(0, node);
        xml.getValueVec2(1, data);
        xml.getValueVec2b(1, data2b);
        for (const float* v : {node, data, data2b}) {
            EXPECT_FLOAT_EQ(v[0], c.x);
            EXPECT_FLOAT_EQ(v[1], c.y);
        }
    }
    // Three, four and sixteen components.
    const auto image = valueImage("4");
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    float v3[3] = {kU, kU, kU};
    xml.getNodeValueVec3(0, v3);
    EXPECT_EQ(v3[0], 4.0f);
    EXPECT_EQ(v3[1], kU);
    EXPECT_EQ(v3[2], kU);

    std::string matrix;
    for (int i = 0; i < 16; ++i) matrix += std::to_string(i) + " ";
    const auto m = valueImage(matrix + "99");
    ASSERT_EQ(xml.attach(m.data(), uint32_t(m.size())), 1);
    float out[17];
    for (float& f : out) f = kU;
    xml.getNodeValueMatrix44(0, out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], float(i));
    EXPECT_EQ(out[16], kU);
    float v4[4] = {kU, kU, kU, kU};
    for (auto get : {&cXml::getValueVec4b, &cXml::getValueVec4c, &cXml::getValueVec4d}) {
        (xml.*get)(1, v4);
        EXPECT_EQ(v4[3], 3.0f);
    }
}

TEST(XmlBinary, PackedValueFillsOnlyTheFirstByte)
{
    const auto image = valueImage("300 1 2 3");
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    uint32_t packed = 0xAABBCCDDu;
    xml.getNodeValuePacked(0, &packed);
    uint8_t bytes[4];
    std::memcpy(bytes, &packed, 4);
    EXPECT_EQ(bytes[0], uint8_t(300));
    EXPECT_EQ(bytes[1], 0xCC);
    EXPECT_EQ(bytes[2], 0xBB);
    EXPECT_EQ(bytes[3], 0xAA);
}

TEST(XmlBinary, ArraysStopAtTheFirstMissingElement)
{
    const auto image = valueImage("4294967295 4294967295 -2");
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    int32_t i32[4] = {7, 7, 7, 7};
    xml.getValueI32Array(1, i32, 4);
    EXPECT_EQ(i32[0], -1);          // the first element converts like strtoul
    EXPECT_EQ(i32[1], 2147483647);  // the others like atoi
    EXPECT_EQ(i32[2], -2);
    EXPECT_EQ(i32[3], 7);
    uint32_t u32[2] = {7, 7};
    xml.getValueU32Array(1, u32, 2);
    EXPECT_EQ(u32[0], 0xFFFFFFFFu);
    EXPECT_EQ(u32[1], 0xFFFFFFFFu);

    const auto small = valueImage("1 -1 300");
    ASSERT_EQ(xml.attach(small.data(), uint32_t(small.size())), 1);
    int16_t i16[3];
    uint16_t u16[3];
    int8_t i8[3];
    uint8_t u8[3];
    float f[3];
    xml.getValueI16Array(1, i16, 3);
    xml.getValueU16Array(1, u16, 3);
    xml.getValueI8Array(1, i8, 3);
    xml.getValueU8Array(1, u8, 3);
    xml.getValueF32Array(1, f, 3);
    EXPECT_EQ(i16[1], -1);
    EXPECT_EQ(u16[1], 0xFFFF);
    EXPECT_EQ(i8[2], int8_t(300 & 0xFF));
    EXPECT_EQ(u8[2], uint8_t(300));
    EXPECT_EQ(f[2], 300.0f);

    float v3[7];
    for (float& x : v3) x = -5;
    const auto six = valueImage("1 2 3 4 5 6");
    ASSERT_EQ(xml.attach(six.data(), uint32_t(six.size())), 1);
    xml.getValueVec3Array(1, v3, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v3[i], float(i + 1));
    EXPECT_EQ(v3[6], -5.0f);
}

TEST(XmlBinary, TextCopiesTruncateAndTerminate)
{
    const auto image = valueImage("abcdefgh");
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(xml.getNodeValueString(0, buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(xml.getNodeValueString2(0, nullptr, 0), 8u);
    EXPECT_EQ(xml.getValueString(1, buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(xml.getValueString2(1, buffer, 3), 0u);
    EXPECT_STREQ(buffer, "ab");
    // A zero-sized buffer is left alone.
    buffer[0] = 'q';
    EXPECT_EQ(xml.getValueString(1, buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'q');
}

TEST(XmlBinary, PathsAndFormattedNames)
{
    const SmallDoc doc;
    const auto image = doc.image();
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    struct Case {
        const char* path;
        int32_t node;
    };
    const Case cases[] = {{"id/leaf", 4}, {"id/", 2}, {"", 0}, {"Id", 1}, {"id/nothing", -1},
                          {"nothing/leaf", -1}, {"id/leaf/", 4}, {"id//leaf", -1}};
    for (const Case& c : cases) EXPECT_EQ(xml.findPath(0, c.path), c.node) << c.path;
    EXPECT_EQ(xml.findPath(0, nullptr), -1);
    EXPECT_EQ(xml.findPath(-1, "id"), -1);
    EXPECT_EQ(xml.findPathF(0, "%s/%s", "id", "leaf"), 4);
    EXPECT_EQ(xml.findChildF(2, "le%s", "af"), 4);
    EXPECT_TRUE(xml.isNodeNameF(4, "%s", "leaf"));
    EXPECT_TRUE(xml.isNameF(2, "I%c", 'D'));
    EXPECT_EQ(xml.findAttributeF(1, "%s", "iD"), 2);
}

// What the game-work tables rely on when they read their parameter files: a
// lookup that found nothing (-1) flows into the value readers and leaves
// each target as it was; counts and children of -1 are empty; names come
// back in 32-character buffers.
TEST(XmlBinary, LookupsThatFoundNothingLeaveTheTargets)
{
    Pool pool;
    const std::string name31(31, 'n');
    const std::string name32 = std::string(31, 'm') + "Z";
    const auto image = buildImage({{2, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}},
                                  {{pool.add("root"), kNoValue}, {pool.add(name31), pool.add("250")},
                                   {pool.add(name32), pool.add("7")}},
                                  pool);
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    const int32_t missing = xml.findChild(0, "absent");
    ASSERT_EQ(missing, -1);
    EXPECT_EQ(xml.getChildCount(missing), 0);
    EXPECT_EQ(xml.getChild(0, xml.getChildCount(0)), -1);
    uint8_t u8 = 9;
    uint16_t u16 = 9;
    uint32_t u32 = 9;
    int32_t i32 = 9;
    float f32 = 9.0f;
    float v3[3] = {9.0f, 9.0f, 9.0f};
    xml.getNodeValueU8(missing, &u8);
    xml.getNodeValueU16(missing, &u16);
    xml.getNodeValueU32(missing, &u32);
    xml.getNodeValueI32(missing, &i32);
    xml.getNodeValueF32(missing, &f32);
    xml.getNodeValueVec3(missing, v3);
    EXPECT_EQ(u8, 9);
    EXPECT_EQ(u16, 9);
    EXPECT_EQ(u32, 9u);
    EXPECT_EQ(i32, 9);
    EXPECT_EQ(f32, 9.0f);
    EXPECT_EQ(v3[2], 9.0f);
    // A found node is read.
    xml.getNodeValueU8(xml.findChild(0, name31.c_str()), &u8);
    EXPECT_EQ(u8, 250);
    // Names: 31 characters fit a 32-byte buffer; a 32-character name is cut
    // to 31 and terminated.
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    xml.getNodeName(xml.getChild(0, 0), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), name31);
    std::memset(buffer, 'x', sizeof buffer);
    xml.getNodeName(xml.getChild(0, 1), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), name32.substr(0, 31));
    EXPECT_EQ(xml.findChild(0, name32.c_str()), 2);
}

// Name lookups against a plain byte-by-byte reference, over names of every
// length around the 8-byte word the reader compares at once, letters in
// both cases, bytes above 127 and the characters next to 'A' and 'Z', with
// the last names ending the pool (fewer than eight bytes left after them) and
// the image in a buffer of exactly its size.
TEST(XmlBinary, NameLookupsMatchAPlainCompareAtEveryLength)
{
    const std::vector<std::string> names = {"a",        "A",        "ab",       "aB",        "abcdef",  "abcdefg",
                                            "ABCDEFG",  "abcdefgh", "abcdefgH", "abcdefghi", "@[`{",    "`{@[",
                                            "\xC3\xA9t\xC3\xA9", "\xE3\xA9T\xE3\xA9", "Zz",  "zZ",      "item",
                                            "itemX",    "x",        "xY"};
    const std::vector<std::string> queries = {"a",       "A",        "ab",        "AB",       "abc",       "abcdef",
                                              "abcdefg", "abcdefgh", "ABCDEFGH",  "abcdefghi", "ABCDEFGHI", "abcdefghij",
                                              "@[`{",    "`{@[",     "\xC3\xA9T\xC3\xA9", "\xE3\xA9t\xE3\xA9", "zz",
                                              "item",    "ITEM",     "x",         "X",        "xy",        "xY",
                                              "",        "y"};
    // Root (node 0) with one child per name; the root's attributes carry the
    // same names. The names go into the pool last, in order, so the final
    // ones sit at its very end.
    Pool pool;
    const uint32_t rootName = pool.add("root");
    std::vector<uint32_t> offsets;
    for (const std::string& n : names) offsets.push_back(pool.add(n));
    const uint32_t count = uint32_t(names.size());
    std::vector<RawEntry> entries = {{rootName, kNoValue}};
    for (uint32_t i = 0; i < count; ++i) entries.push_back({offsets[i], kNoValue});  // root's attributes
    std::vector<RawNode> nodes = {{count, 1, count, 0}};
    for (uint32_t i = 0; i < count; ++i) {
        nodes.push_back({0, 0, 0, uint32_t(entries.size())});
        entries.push_back({offsets[i], kNoValue});
    }
    const std::vector<uint8_t> built = buildImage(nodes, entries, pool);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[built.size()]);
    std::memcpy(exact.get(), built.data(), built.size());

    cXmlBinary xml;
    ASSERT_EQ(xml.attach(exact.get(), uint32_t(built.size())), 1);
    const auto foldEqual = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
            if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
        }
        return true;
    };
    for (const std::string& q : queries) {
        int32_t child = -1;
        int32_t attribute = -1;
        int32_t matches = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (names[i] == q) {
                if (child < 0) child = int32_t(1 + i);
                ++matches;
            }
            if (attribute < 0 && foldEqual(names[i], q)) attribute = int32_t(1 + i);
        }
        SCOPED_TRACE(q);
        EXPECT_EQ(xml.findChild(0, q.c_str()), child);
        EXPECT_EQ(xml.findChildren(0, q.c_str(), nullptr, 0), matches);
        EXPECT_EQ(xml.findAttribute(0, q.c_str()), attribute);
    }
}
