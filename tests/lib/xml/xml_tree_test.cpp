#include "lib/xml/XmlTree.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "system/mem/Heap.h"
#include "lib/xml/XmlBinary.h"
#include "support/temp_dir.h"
#include "lib/xml/bxm_image.h"

namespace {

std::vector<uint8_t> write(const cXmlTree& tree)
{
    std::vector<uint8_t> image;
    EXPECT_TRUE(tree.writeBinary(image));
    return image;
}

// Compares two readers node by node from their roots: names, values,
// attributes (in order) and children (in order).
void expectSameTree(const cXml& a, int32_t na, const cXml& b, int32_t nb, const std::string& where = "/")
{
    SCOPED_TRACE(where);
    ASSERT_STREQ(a.getNodeNameText(na), b.getNodeNameText(nb));
    ASSERT_STREQ(a.getNodeValueText(na), b.getNodeValueText(nb));
    ASSERT_EQ(a.getAttributeCount(na), b.getAttributeCount(nb));
    for (int32_t i = 0; i < a.getAttributeCount(na); ++i) {
        EXPECT_STREQ(a.getNameText(a.getAttribute(na, i)), b.getNameText(b.getAttribute(nb, i)));
        EXPECT_STREQ(a.getValueText(a.getAttribute(na, i)), b.getValueText(b.getAttribute(nb, i)));
    }
    ASSERT_EQ(a.getChildCount(na), b.getChildCount(nb));
    for (int32_t i = 0; i < a.getChildCount(na); ++i)
        expectSameTree(a, a.getChild(na, i), b, b.getChild(nb, i),
                       where + a.getNodeNameText(a.getChild(na, i)) + "[" + std::to_string(i) + "]/");
}

// A tree with repeated names, attributes, deep nesting and empty values.
void buildSample(cXmlTree& tree)
{
    tree.setNodeName(0, "doc");
    const int32_t params = tree.addChild(0, "Params");
    tree.setAttribute(params, "version", "3");
    for (int i = 0; i < 5; ++i) {
        const int32_t p = tree.addChild(params, "param");
        tree.setAttribute(p, "name", ("p" + std::to_string(i % 3)).c_str());
        tree.setAttribute(p, "kind", "float");
        tree.setNodeValue(p, std::to_string(i * 0.5));
        const int32_t sub = tree.addChild(p, "sub");
        tree.addChild(sub, "leaf");
    }
    tree.addChild(0, "Empty");
    int32_t deep = tree.addChild(0, "chain");
    for (int i = 0; i < 50; ++i) deep = tree.addChildF(deep, "level%d", i);
    tree.setNodeValue(deep, "bottom");
}

}  // namespace

TEST(XmlTree, BuildsAndAnswersTheReaderInterface)
{
    cXmlTree tree;
    EXPECT_EQ(tree.getRoot(), 0);
    EXPECT_EQ(tree.getParent(0), -1);
    const int32_t a = tree.addChild(0, "a");
    const int32_t b = tree.addChild(0, "b");
    const int32_t unnamed = tree.addChild(a, nullptr);
    EXPECT_STREQ(tree.getNodeNameText(unnamed), "_");
    EXPECT_EQ(tree.getParent(unnamed), a);
    EXPECT_EQ(tree.findChild(0, "b"), b);
    EXPECT_EQ(tree.findChild(0, "B"), -1);
    EXPECT_EQ(tree.getChild(0, 2), -1);
    EXPECT_EQ(tree.addChild(999, "x"), -1);

    const int32_t id = tree.setAttribute(a, "ID", "1");
    EXPECT_EQ(tree.setAttribute(a, "id", "2"), id);  // found in any letter case
    EXPECT_EQ(tree.getAttributeCount(a), 1);
    EXPECT_STREQ(tree.getNameText(id), "ID");
    EXPECT_STREQ(tree.getValueText(id), "2");
    tree.setAttribute(a, "x", "10");
    tree.setAttribute(a, "y", std::string("20"));
    tree.removeAttribute(a, "X");
    EXPECT_EQ(tree.getAttributeCount(a), 2);
    EXPECT_STREQ(tree.getNameText(tree.getAttribute(a, 1)), "y");
    EXPECT_EQ(tree.getAttribute(a, 2), -1);
    tree.removeAttribute(a, "nothing");
    EXPECT_EQ(tree.getAttributeCount(a), 2);
    // A removed record is reused, and the old handle names nothing meanwhile.
    const int32_t x = tree.setAttribute(b, "z", "1");
    tree.removeAttribute(b, "z");
    EXPECT_EQ(tree.getValueText(x), nullptr);

    tree.setNodeValue(b, "1.5 2.5");
    float v[2] = {};
    tree.getNodeValueVec2(b, v);
    EXPECT_EQ(v[1], 2.5f);
    std::string value;
    tree.getNodeValue(b, value);
    EXPECT_EQ(value, "1.5 2.5");
    tree.setNodeNameF(b, "n%02d", 7);
    EXPECT_TRUE(tree.isNodeName(b, "n07"));

    tree.clear();
    EXPECT_EQ(tree.getChildCount(0), 0);
    EXPECT_STREQ(tree.getNodeNameText(0), "");
    EXPECT_EQ(tree.getChildCount(a), 0);
}

TEST(XmlTree, TypedSettersWriteWhatTheGettersReadBack)
{
    struct Case {
        XmlValueForm form;
        std::vector<uint8_t> value;
        const char* text;
    };
    auto bytes = [](auto v) {
        std::vector<uint8_t> b(sizeof(v));
        std::memcpy(b.data(), &v, sizeof(v));
        return b;
    };
    const float vec2[2] = {1.5f, -0.0f};
    const float vec3[3] = {1.0f, 0.1f, 123456789.0f};
    std::vector<uint8_t> v2(8), v3(12);
    std::memcpy(v2.data(), vec2, 8);
    std::memcpy(v3.data(), vec3, 12);
    const Case cases[] = {
        {XmlValueForm::U8, bytes(uint8_t(200)), "200"},
        {XmlValueForm::U16, bytes(uint16_t(65535)), "65535"},
        {XmlValueForm::I16, bytes(int16_t(-1)), "65535"},
        {XmlValueForm::I8, bytes(int8_t(-5)), "-5"},
        {XmlValueForm::I32, bytes(int32_t(-70000)), "-70000"},
        {XmlValueForm::U32, bytes(uint32_t(4000000000u)), "4000000000"},
        {XmlValueForm::U64, bytes(uint64_t(1) << 40), "1099511627776"},
        {XmlValueForm::F32, bytes(-0.0f), "0"},
        {XmlValueForm::F32, bytes(0.1f), "0.1"},
        {XmlValueForm::F64, bytes(1234567.0), "1.23457e+06"},
        {XmlValueForm::Vec2, v2, "1.5 -0"},
        {XmlValueForm::Vec3, v3, "1 0.1 1.23457e+08"},
        {XmlValueForm::Packed, {1, 2, 3, 4}, "4 3 2 1"},
        {XmlValueForm::HexU8, bytes(uint8_t(0xAB)), "ab"},
        {XmlValueForm::HexU64, bytes(uint64_t(0xDEADBEEF01ull)), "deadbeef01"},
        {XmlValueForm::HexI8, bytes(int8_t(-1)), "ffffffff"},
        {XmlValueForm::HexI16, bytes(int16_t(-1)), "ffff"},
        {XmlValueForm::HexI32, bytes(int32_t(-1)), "ffffffff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cXmlTree::formatValue(c.form, c.value.data()), c.text) << c.text;
    }

    // Round trip through the binary form.
    cXmlTree tree;
    const int32_t n = tree.addChild(0, "n");
    const int16_t minusOne = -1;
    tree.setNodeValueTyped(n, XmlValueForm::I16, &minusOne);
    const int32_t pattern = -1;
    tree.setAttributeTyped(n, "hex", XmlValueForm::HexI32, &pattern);
    const int8_t small = -1;
    tree.setAttributeTyped(n, "hex8", XmlValueForm::HexI8, &small);
    const uint8_t u8s[3] = {1, 200, 255};
    const int16_t i16s[2] = {-2, 300};
    const float fs[2] = {0.25f, -3.0f};
    tree.setAttributeArray(n, "u8", XmlArrayForm::U8, u8s, 3);
    tree.setAttributeArray(n, "i16", XmlArrayForm::I16, i16s, 2);
    tree.setAttributeArray(n, "f", XmlArrayForm::F32, fs, 2);
    EXPECT_EQ(tree.setAttributeArray(n, "none", XmlArrayForm::F32, fs, 0), -1);
    EXPECT_STREQ(tree.getValueText(tree.findAttribute(n, "u8")), "1 200 255");
    EXPECT_STREQ(tree.getValueText(tree.findAttribute(n, "i16")), "-2 300");

    const auto image = write(tree);
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    const int32_t rn = xml.findChild(0, "n");
    int16_t i16 = 0;
    xml.getNodeValueI16(rn, &i16);
    EXPECT_EQ(i16, -1);
    int32_t hex = 0;
    xml.getValueHexI32(xml.findAttribute(rn, "hex"), &hex);
    EXPECT_EQ(hex, -1);
    int8_t hex8 = 0;
    xml.getValueHexI8(xml.findAttribute(rn, "hex8"), &hex8);
    EXPECT_EQ(hex8, -1);
    uint8_t u8r[3] = {};
    xml.getValueU8Array(xml.findAttribute(rn, "u8"), u8r, 3);
    EXPECT_EQ(u8r[1], 200);
    int16_t i16r[2] = {};
    xml.getValueI16Array(xml.findAttribute(rn, "i16"), i16r, 2);
    EXPECT_EQ(i16r[0], -2);
    EXPECT_EQ(i16r[1], 300);
    float fr[2] = {};
    xml.getValueF32Array(xml.findAttribute(rn, "f"), fr, 2);
    EXPECT_EQ(fr[1], -3.0f);
}

TEST(XmlTree, RoundTripThroughTheBinaryFormKeepsEveryNode)
{
    cXmlTree tree;
    buildSample(tree);
    const auto image = write(tree);
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size()), bxmtest::testHeap()), 1);
    expectSameTree(tree, 0, xml, 0);
    // The numbering keeps each node's children consecutive, and the parent
    // table agrees with the tree's own parents.
    EXPECT_EQ(xml.getParent(xml.findPath(0, "chain/level0/level1")), xml.findPath(0, "chain/level0"));

    // Importing the image gives the same tree again.
    cXmlTree copy;
    ASSERT_TRUE(copy.loadFromImage(image.data(), uint32_t(image.size())));
    expectSameTree(tree, 0, copy, 0);
    const auto again = write(copy);
    EXPECT_EQ(again, image);
}

TEST(XmlTree, WriterSharesEqualEntriesAndStrings)
{
    cXmlTree tree;
    tree.setNodeName(0, "r");
    const int32_t a = tree.addChild(0, "item");
    const int32_t b = tree.addChild(0, "item");
    const int32_t c = tree.addChild(0, "item");
    for (int32_t n : {a, b, c}) {
        tree.setAttribute(n, "k", "v");
        tree.setNodeValue(n, "same");
    }
    tree.setAttribute(c, "k", "other");
    const auto image = write(tree);
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    auto dataIndex = [&](int32_t node) { return xml.getAttribute(node, 0) - 1; };
    EXPECT_EQ(dataIndex(1), dataIndex(2));  // equal leaves share one data run
    EXPECT_NE(dataIndex(1), dataIndex(3));  // a changed attribute value gets its own
    // Runs: root (1 entry), shared items (2), the changed item (2).
    EXPECT_EQ(xml.dataCount(), 5u);
    // The pool holds each distinct text once: r, item, same, k, v, other.
    EXPECT_EQ(xml.poolSize(), std::string("r item same k v other ").size());
    EXPECT_STREQ(xml.getValueText(xml.findAttribute(3, "k")), "other");
}

TEST(XmlTree, EmptyValuesAndNamesAreWritable)
{
    cXmlTree tree;  // the root's name stays empty
    const int32_t n = tree.addChild(0, "n");
    tree.setAttribute(n, "", "x");
    tree.setAttribute(n, "e", "");
    const auto image = write(tree);
    // Header 16, 2 nodes, 3 entries (4 bytes each), short form.
    ASSERT_GE(image.size(), 16u + 16 + 12);
    const uint8_t* rootEntry = image.data() + 16 + 16;
    EXPECT_EQ(rootEntry[2], 0xFF);  // no value: 0xFFFF
    EXPECT_EQ(rootEntry[3], 0xFF);
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    EXPECT_STREQ(xml.getNodeNameText(0), "");
    EXPECT_STREQ(xml.getNameText(xml.getAttribute(1, 0)), "");
    EXPECT_STREQ(xml.getValueText(xml.getAttribute(1, 0)), "x");
    EXPECT_STREQ(xml.getValueText(xml.findAttribute(1, "e")), "");
}

TEST(XmlTree, PoolOf65534BytesKeepsShortEntriesAnd65535TakesLongOnes)
{
    for (size_t total : {size_t(65534), size_t(65535)}) {
        SCOPED_TRACE(total);
        cXmlTree tree;
        tree.setNodeName(0, "r");  // 2 bytes with its zero
        const int32_t n = tree.addChild(0, "n");  // 2 bytes
        tree.setNodeValue(n, std::string(total - 4 - 1, 'v'));
        const auto image = write(tree);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
        EXPECT_EQ(xml.poolSize(), total);
        EXPECT_EQ(xml.usesLongEntries(), total >= 65535);
        EXPECT_EQ(image.size(), 16 + 2 * 8 + 2 * (total >= 65535 ? 8 : 4) + total);
        EXPECT_EQ(std::strlen(xml.getNodeValueText(1)), total - 5);
    }
}

TEST(XmlTree, NodeLimitIs65535)
{
    cXmlTree tree;
    for (int i = 0; i < 65534; ++i) tree.addChild(0, "n");
    std::vector<uint8_t> image;
    ASSERT_TRUE(tree.writeBinary(image));  // 65,535 nodes with the root
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    EXPECT_EQ(xml.nodeCount(), 65535u);
    EXPECT_EQ(xml.dataCount(), 2u);  // every child shares one entry
    tree.addChild(0, "n");
    std::vector<uint8_t> untouched = {1, 2, 3};
    EXPECT_FALSE(tree.writeBinary(untouched));
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(XmlTree, DataEntryLimitIs65535)
{
    // Children with one distinct attribute each take two entries apiece.
    cXmlTree tree;
    for (int i = 0; i < 32767; ++i) tree.setAttribute(tree.addChild(0, "n"), "a", std::to_string(i));
    std::vector<uint8_t> image;
    ASSERT_TRUE(tree.writeBinary(image));  // 1 + 2 x 32,767 = 65,535 entries
    cXmlBinary xml;
    ASSERT_EQ(xml.attach(image.data(), uint32_t(image.size())), 1);
    EXPECT_EQ(xml.dataCount(), 65535u);
    EXPECT_TRUE(xml.usesLongEntries() == (xml.poolSize() >= 65535));
    tree.setAttribute(tree.addChild(0, "n"), "a", "last");
    EXPECT_FALSE(tree.writeBinary(image));
}

TEST(XmlTree, HeapAndFileForms)
{
    cXmlTree tree;
    buildSample(tree);
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(tree.writeBinary(&block, &size, bxmtest::testHeap()));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), write(tree));
    Hw::deallocate(block);
    block = reinterpret_cast<void*>(1);
    EXPECT_FALSE(tree.writeBinary(&block, &size, nullptr));  // no heap, no image
    EXPECT_EQ(block, nullptr);

    testsupport::TempDir dir;
    const std::string path = dir.path() + "\\params\\out.bxm";
    std::string native = path;
    for (char& c : native)
        if (c == '\\') c = '/';
    EXPECT_FALSE(tree.writeBinaryFile(path.c_str(), false));  // no folder yet
    ASSERT_TRUE(tree.writeBinaryFile(path.c_str(), true));
    const auto bytes = testsupport::readFile(native);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), write(tree));
    cXmlTree loaded;
    ASSERT_TRUE(loaded.loadFromFile(native.c_str()));
    expectSameTree(tree, 0, loaded, 0);
    EXPECT_FALSE(loaded.loadFromFile(dir.file("missing.bxm").c_str()));
}

TEST(XmlTree, ImportMergesAttributesThatDifferOnlyInCase)
{
    bxmtest::Pool pool;
    const uint32_t r = pool.add("r");
    const auto image = bxmtest::buildImage({{0, 0, 2, 0}},
                                           {{r, bxmtest::kNoValue}, {pool.add("Id"), pool.add("1")},
                                            {pool.add("ID"), pool.add("2")}},
                                           pool);
    cXmlTree tree;
    ASSERT_TRUE(tree.loadFromImage(image.data(), uint32_t(image.size())));
    EXPECT_EQ(tree.getAttributeCount(0), 1);
    EXPECT_STREQ(tree.getNameText(tree.getAttribute(0, 0)), "Id");
    EXPECT_STREQ(tree.getValueText(tree.getAttribute(0, 0)), "2");
    const std::vector<uint8_t> junk = {'X', 'M', 'L', 0, 0, 0, 0, 0, 0, 9};
    EXPECT_FALSE(tree.loadFromImage(junk.data(), uint32_t(junk.size())));
    EXPECT_EQ(tree.getAttributeCount(0), 0);
}
