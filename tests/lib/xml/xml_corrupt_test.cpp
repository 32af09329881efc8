// Hostile and damaged ".bxm" images: attach either refuses them or every
// query afterwards stays inside the image (run under AddressSanitizer).
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

#include "lib/xml/XmlBinary.h"
#include "lib/xml/XmlTree.h"
#include "lib/xml/bxm_image.h"

using namespace bxmtest;

namespace {

// The image in a block of exactly its size, so any read past it is caught.
struct ExactCopy {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size;
    explicit ExactCopy(const std::vector<uint8_t>& v, size_t keep = SIZE_MAX)
        : bytes(new uint8_t[std::max<size_t>(1, std::min(keep, v.size()))]), size(uint32_t(std::min(keep, v.size())))
    {
        std::memcpy(bytes.get(), v.data(), size);
    }
};

// Touches every query of the reader with every index in range and around it.
void walkEverything(const cXmlBinary& xml)
{
    const int32_t n = int32_t(xml.nodeCount());
    const int32_t d = int32_t(xml.dataCount());
    char buffer[32];
    float f[16];
    int32_t found[4];
    size_t sink = 0;
    for (int32_t node = -1; node <= n; ++node) {
        sink += size_t(xml.getChildCount(node) + xml.getParent(node) + xml.getAttributeCount(node));
        for (int32_t i = -1; i <= xml.getChildCount(node); ++i) sink += size_t(xml.getChild(node, i));
        for (int32_t i = -1; i <= xml.getAttributeCount(node); ++i) sink += size_t(xml.getAttribute(node, i));
        sink += size_t(xml.findChild(node, "n") + xml.findChildren(node, "n", found, 4) + xml.findAttribute(node, "k"));
        xml.getNodeName(node, buffer, sizeof(buffer));
        sink += xml.getNodeName(node, nullptr, 0) + xml.getNodeValueString(node, nullptr, 0);
        xml.getNodeValueMatrix44(node, f);
        uint64_t u64;
        xml.getNodeValueHexU64(node, &u64);
        if (const char* t = xml.getNodeValueText(node)) sink += std::strlen(t);
    }
    for (int32_t data = -1; data <= d; ++data) {
        xml.getName(data, buffer, sizeof(buffer));
        sink += xml.getValueString(data, nullptr, 0) + xml.isName(data, "k");
        xml.getValueVec3Array(data, f, 5);
        int32_t i32[4];
        xml.getValueI32Array(data, i32, 4);
        if (const char* t = xml.getValueText(data)) sink += std::strlen(t);
        if (const char* t = xml.getNameText(data)) sink += std::strlen(t);
    }
    EXPECT_GE(sink, 0u);
}

std::vector<uint8_t> sampleImage(bool longForm)
{
    cXmlTree tree;
    tree.setNodeName(0, "root");
    for (int i = 0; i < 6; ++i) {
        const int32_t c = tree.addChild(0, "n");
        tree.setAttribute(c, "k", std::to_string(i % 2));
        tree.setNodeValue(c, "1 2 3");
        const int32_t g = tree.addChild(c, "leaf");
        tree.setAttribute(g, "x", "0x10");
        tree.addChild(g, "n");
    }
    if (longForm) tree.setNodeValue(0, std::string(66000, 'p'));
    std::vector<uint8_t> image;
    EXPECT_TRUE(tree.writeBinary(image));
    return image;
}

// A valid small image and a hook to damage it before it is laid out.
struct Parts {
    std::vector<RawNode> nodes;
    std::vector<RawEntry> entries;
    Pool pool;
};

Parts validParts()
{
    Parts p;
    const uint32_t r = p.pool.add("r");
    const uint32_t a = p.pool.add("a");
    const uint32_t v = p.pool.add("v");
    // root -> a, a ; the first a -> a
    p.entries = {{r, kNoValue}, {a, v}, {a, kNoValue}};
    p.nodes = {{2, 1, 0, 0}, {1, 3, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    return p;
}

}  // namespace

TEST(XmlBinaryCorrupt, TargetedDamageIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(Parts&)> damage;
    };
    const Case cases[] = {
        {"name offset past the pool", [](Parts& p) { p.entries[1].name = 200; }},
        {"value offset past the pool", [](Parts& p) { p.entries[1].value = uint32_t(p.pool.bytes.size()); }},
        {"unterminated last string", [](Parts& p) { p.pool.bytes.back() = 'x'; }},
        {"data index past the table", [](Parts& p) { p.nodes[2].dataIndex = 3; }},
        {"attributes past the table", [](Parts& p) { p.nodes[1].attributeCount = 2; }},
        {"child range past the nodes", [](Parts& p) { p.nodes[1].childCount = 2; }},
        {"root listed as a child", [](Parts& p) { p.nodes[1].firstChild = 0; }},
        {"node listed by two parents", [](Parts& p) { p.nodes[1].firstChild = 2; }},
        {"node listed as its own child", [](Parts& p) { p.nodes[3] = {1, 3, 0, 1}; }},
        {"two nodes children of each other",
         [](Parts& p) {
             p.nodes[0] = {1, 1, 0, 0};
             p.nodes[2] = {1, 3, 0, 1};
             p.nodes[3] = {1, 2, 0, 1};
             p.nodes[1] = {0, 0, 0, 1};
         }},
    };
    {
        const Parts ok = validParts();
        const auto image = buildImage(ok.nodes, ok.entries, ok.pool);
        const ExactCopy copy(image);
        cXmlBinary xml;
        ASSERT_EQ(xml.attach(copy.bytes.get(), copy.size), 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parts p = validParts();
        c.damage(p);
        const auto image = buildImage(p.nodes, p.entries, p.pool);
        const ExactCopy copy(image);
        cXmlBinary xml;
        EXPECT_EQ(xml.attach(copy.bytes.get(), copy.size), 0);
        EXPECT_FALSE(xml.isLoaded());
        EXPECT_EQ(xml.getChildCount(0), 0);
    }
}

TEST(XmlBinaryCorrupt, CountsLargerThanTheImageAreRefused)
{
    const auto image = sampleImage(false);
    struct Case {
        size_t offset;
        uint8_t value;
    };
    // Node count, entry count and pool size raised past what the bytes hold.
    for (const Case c : {Case{8, 0xFF}, Case{10, 0xFF}, Case{12, 0x01}, Case{14, 0xFF}}) {
        auto bad = image;
        bad[c.offset] = c.value;
        const ExactCopy copy(bad);
        cXmlBinary xml;
        EXPECT_EQ(xml.attach(copy.bytes.get(), copy.size), 0) << c.offset;
    }
}

TEST(XmlBinaryCorrupt, EveryTruncationIsRefused)
{
    for (bool longForm : {false, true}) {
        const auto image = sampleImage(longForm);
        const size_t step = longForm ? 97 : 1;
        for (size_t keep = 0; keep < image.size(); keep += step) {
            const ExactCopy copy(image, keep);
            cXmlBinary xml;
            ASSERT_EQ(xml.attach(copy.bytes.get(), copy.size), 0) << keep;
        }
    }
}

TEST(XmlBinaryCorrupt, RandomDamageIsRefusedOrReadSafely)
{
    std::mt19937 rng(20240611);
    int accepted = 0;
    for (bool longForm : {false, true}) {
        const auto image = sampleImage(longForm);
        // Most damage goes to the header and tables, where it matters.
        const size_t tables = longForm ? image.size() - 66100 : image.size();
        for (int round = 0; round < (longForm ? 300 : 3000); ++round) {
            auto bad = image;
            const int flips = 1 + int(rng() % 6);
            for (int i = 0; i < flips; ++i) {
                const size_t at = (rng() % 4 == 0) ? rng() % bad.size() : rng() % tables;
                bad[at] = (rng() % 3 == 0) ? uint8_t(rng()) : uint8_t(bad[at] ^ (1u << (rng() % 8)));
            }
            const size_t keep = (rng() % 8 == 0) ? rng() % bad.size() : bad.size();
            const ExactCopy copy(bad, keep);
            cXmlBinary xml;
            if (xml.attach(copy.bytes.get(), copy.size, (round & 1) ? testHeap() : nullptr) == 0) {
                EXPECT_FALSE(xml.isLoaded());
                continue;
            }
            ++accepted;
            walkEverything(xml);
            cXmlTree tree;
            ASSERT_TRUE(tree.loadFromImage(copy.bytes.get(), copy.size));
        }
    }
    // Damage to values and unused bytes leaves valid images: both paths ran.
    EXPECT_GT(accepted, 0);
}

// Wide child ranges spanning several 64-node words: overlaps anywhere in a
// range (at its first node, inside, at its last) are refused, disjoint ranges
// that meet at a word boundary are accepted.
TEST(XmlBinaryCorrupt, OverlappingWideChildRangesAreRefused)
{
    struct Case {
        const char* what;
        uint32_t rootChildren;  // root lists nodes [1, 1 + rootChildren)
        uint32_t first;         // node 1 lists [first, first + count)
        uint32_t count;
        int expected;
    };
    const Case cases[] = {
        {"disjoint, meeting at node 64", 63, 64, 136, 1},
        {"disjoint, across three words", 10, 11, 189, 1},
        {"overlap at the range's last node", 64, 64, 136, 0},
        {"overlap at the range's first node", 63, 63, 137, 0},
        {"overlap inside a word", 150, 100, 50, 0},
        {"range inside another across words", 199, 60, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t nodeCount = 200;
        Pool pool;
        const uint32_t name = pool.add("n");
        std::vector<RawNode> nodes(nodeCount, RawNode{0, 0, 0, 0});
        nodes[0] = {c.rootChildren, 1, 0, 0};
        nodes[1] = {c.count, c.first, 0, 0};
        const auto image = buildImage(nodes, {{name, kNoValue}}, pool);
        const ExactCopy copy(image);
        cXmlBinary xml;
        EXPECT_EQ(xml.attach(copy.bytes.get(), copy.size), c.expected);
    }
}
