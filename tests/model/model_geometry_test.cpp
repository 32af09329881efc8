// Geometry accessors, vertex-element descriptors, half floats, the
// oriented-box fit, the integer attribute reader and the shader-setting
// index rule the materials use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/xml/XmlTree.h"
#include "model/ModelGeometry.h"
#include "model/ModelHelpers.h"
#include "model/model_test_support.h"
#include "system/mem/Heap.h"

using namespace modeltest;
using qtxtools::WmbModel;

TEST_F(ModelCache, BatchVertexAndIndexPointersStopAtTheGroupsEnd)
{
    WmbModel m = qtxtools::makeCubeModel();
    m.batches = {{0, 4, 6, 20, 6}};  // indices 4-7 of face 1, moved up by 4
    const Image image = Image(qtxtools::writeWmb(m));
    cModelData* data = load(image);
    ASSERT_NE(data, nullptr);
    const cModelGeometry& g = *data->geometry;
    const void* p[2] = {nullptr, nullptr};
    // Base vertex 4: first + count up to 20 reaches the group's 24 vertices.
    EXPECT_TRUE(g.getBatchVertexPointers(p, 0, 2, 18));
    EXPECT_EQ(p[0], image.data() + (static_cast<const uint8_t*>(g.groups[0].record.stream0) - image.data()) + 6 * 32);
    EXPECT_EQ(p[1], nullptr);
    EXPECT_FALSE(g.getBatchVertexPointers(p, 0, 2, 19));
    EXPECT_FALSE(g.getBatchVertexPointers(p, 1, 0, 1));
    EXPECT_FALSE(g.getBatchVertexPointers(p, -1, 0, 1));
    const uint16_t* indices = nullptr;
    EXPECT_TRUE(g.getBatchIndexPointer(&indices, 0, 0, 30));
    EXPECT_EQ(indices, g.groups[0].record.indices + 6);
    EXPECT_FALSE(g.getBatchIndexPointer(&indices, 0, 1, 30));
    ModelBatch b{};
    EXPECT_TRUE(g.getBatch(&b, 0));
    EXPECT_EQ(b.baseVertex, 4u);
    EXPECT_FALSE(g.getBatch(&b, 1));
    EXPECT_EQ(g.getVertexFormat(), m.vertexFormat);
}

TEST(ModelVertexElements, DescriptorsFollowTheFormatTable)
{
    struct Case {
        uint32_t format, element;
        bool ok;
        uint32_t stream, offset, size;
    };
    const Case cases[] = {
        {0x233, 0x200, true, 1, 4, 4},      {0x201, 0x200, true, 0, 28, 4},   {0x10031, 0x10000, true, 1, 0, 4},
        {0x10001, 0x10000, true, 0, 24, 4}, {0x21, 0x30, true, 0, 24, 8},     {0x3, 0x2, true, 0, 16, 4},
        {0x101, 0x100, true, 0, 12, 4},     {0x5, 0x4, true, 0, 20, 4},       {0x1, 0x2, false, 0, 0, 0},
        {0x3, 0x3, false, 0, 0, 0},         {0xFFFFFFFF, 0x8, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ModelVertexElement e{};
        EXPECT_EQ(cModelGeometry::getVertexElement(&e, c.format, c.element), c.ok) << std::hex << c.format;
        if (!c.ok) continue;
        EXPECT_EQ(e.stream, c.stream) << std::hex << c.format << " " << c.element;
        EXPECT_EQ(e.offset, c.offset) << std::hex << c.format << " " << c.element;
        EXPECT_EQ(e.size, c.size);
    }
    ModelVertexElementList list{};
    cModelGeometry::getVertexElements(&list, 0x10337);
    ASSERT_EQ(list.count, 7u);
    const uint32_t order[7] = {0x1, 0x2, 0x4, 0x30, 0x100, 0x200, 0x10000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list.elements[i].element, order[i]);
    uint32_t s0, s1;
    cModelGeometry::computeStrides(0x10337, &s0, &s1);
    EXPECT_EQ(s0, 32u);
    EXPECT_EQ(s1, 8u);
    // The writer lays streams out with the same strides.
    for (uint32_t format : {0x1u, 0x103u, 0x233u, 0x10001u, 0x10233u, 0x305u}) {
        uint32_t w0, w1;
        qtxtools::wmbStrides(format, &w0, &w1);
        cModelGeometry::computeStrides(format, &s0, &s1);
        EXPECT_EQ(w0, s0) << std::hex << format;
        EXPECT_EQ(w1, s1) << std::hex << format;
    }
}

TEST(ModelHelpers, HalfFloatsBothWays)
{
    ModelHelpers::initializeHalfTable();
    const std::pair<float, uint16_t> toHalf[] = {
        {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.0f, 0x0000}, {1.001708984375f, 0x3C02}, {1.0009f, 0x3C00},
        {0.5f, 0x3800}, {65504.0f, 0x7BFF},
    };
    for (auto [f, h] : toHalf) EXPECT_EQ(ModelHelpers::floatToHalf(f), h) << f;
    EXPECT_EQ(ModelHelpers::halfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(ModelHelpers::halfToFloat(0x7C00), 65536.0f);  // exponent 31 is an ordinary value
    EXPECT_EQ(ModelHelpers::halfToFloat(0xC000), -2.0f);
    EXPECT_EQ(ModelHelpers::halfToFloat(0x0123), 0.0f);
    for (uint32_t h = 0x0400; h < 0x7C00; h += 97) EXPECT_EQ(ModelHelpers::floatToHalf(ModelHelpers::halfToFloat(uint16_t(h))), h);
}

TEST(ModelHelpers, OrientedBoxAroundACubeIsTheCube)
{
    float corners[8][4];
    for (int i = 0; i < 8; ++i) {
        corners[i][0] = 3.0f + ((i & 1) ? 1.0f : -1.0f);
        corners[i][1] = -2.0f + ((i & 2) ? 1.0f : -1.0f);
        corners[i][2] = 0.5f + ((i & 4) ? 1.0f : -1.0f);
        corners[i][3] = 1.0f;
    }
    OrientedBox box{};
    ModelHelpers::fitOrientedBox(&box, corners, 8);
    EXPECT_NEAR(box.centre[0], 3.0f, 1e-5f);
    EXPECT_NEAR(box.centre[1], -2.0f, 1e-5f);
    EXPECT_NEAR(box.centre[2], 0.5f, 1e-5f);
    for (float e : box.extents) EXPECT_NEAR(e, 1.0f, 1e-5f);
    // A long thin rotated box: the first axis follows its length.
    float line[2][4] = {{-3, -3, 0, 1}, {3, 3, 0, 1}};
    ModelHelpers::fitOrientedBox(&box, line, 2);
    const float longest = std::max({box.extents[0], box.extents[1], box.extents[2]});
    EXPECT_NEAR(longest, std::sqrt(18.0f), 1e-4f);
    // No points: a zero box at the origin.
    ModelHelpers::fitOrientedBox(&box, nullptr, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(box.centre[k], 0.0f);
        EXPECT_EQ(box.extents[k], 0.0f);
        EXPECT_EQ(box.axes[k][k], 1.0f);
    }
}

TEST(ModelHelpers, IntegerAttributeReader)
{
    cXmlTree tree;
    tree.setNodeName(0, "Root");
    tree.setAttribute(0, "Value", "-42");
    int32_t out = 5;
    EXPECT_TRUE(ModelHelpers::readIntAttribute(tree, 0, "value", &out));
    EXPECT_EQ(out, -42);
    out = 5;
    EXPECT_FALSE(ModelHelpers::readIntAttribute(tree, 0, "Missing", &out));
    EXPECT_EQ(out, 5);
}

TEST(ModelHelpers, TetrahedronVolume)
{
    const float a[3] = {1, 0, 0}, b[3] = {0, 2, 0}, c[3] = {0, 0, 3};
    EXPECT_FLOAT_EQ(tetrahedronVolume(a, b, c), 1.0f);
    EXPECT_FLOAT_EQ(tetrahedronVolume(b, a, c), 1.0f);  // orientation does not matter
}

TEST(ModelSliceRecords, ReleaseHelpersFreeOnlyWhatIsOwned)
{
    Hw::cHeap* heap = modelHeap();
    const std::size_t before = heap->getUsedSize();
    void* a = heap->allocate(64, 16);
    void* b = heap->allocate(64, 16);
    uint32_t owns = 0;
    SliceRecord::releaseOwnedBuffer(a, b, owns);
    EXPECT_NE(a, nullptr);  // not owned: left alone
    owns = 1;
    SliceRecord::releaseOwnedBuffer(a, b, owns);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(owns, 0u);
    auto* list = static_cast<SliceRecord::PointerWord*>(heap->allocate(2 * sizeof(SliceRecord::PointerWord), 16));
    list[0] = {heap->allocate(32, 16), 1};
    list[1] = {nullptr, 2};
    uint32_t count = 2;
    SliceRecord::releasePairList(list, count);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(heap->getUsedSize(), before);
}

TEST(ShaderSettingIndex, FallbackRules)
{
    struct Case {
        const char* name;
        uint16_t index;
    };
    const Case cases[] = {
        {"scr", 0}, {"SCR_i", 1}, {"Xyz00_00B", 1}, {"Xyz00_00b", 1}, {"Xyz00_00C", 0},
        {"Xyz00_00", 0}, {"Xy", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(findShaderSettingIndex(c.name), c.index) << (c.name ? c.name : "null");
    // The empty name matches the end marker, which has no setting.
    EXPECT_EQ(findShaderSettingIndex(""), shaderListCount());
    EXPECT_EQ(getShaderSetting(findShaderSettingIndex("")), nullptr);
    // A name that ends before its ninth character is never read past its end.
    char shortName[4] = {'a', 'b', 'c', '\0'};
    EXPECT_EQ(findShaderSettingIndex(shortName), 0);
}
