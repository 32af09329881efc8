// Vertex and index records on the null device, and the packed normals.
#include "hw/device/Device.h"
#include "hw/device/VertexBuffer.h"
#include "hw/device/VertexFormat.h"
#include "support/null_device.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

class VertexBufferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::startNullDevice(64, 64)); }
    void TearDown() override { Hw::finalize(); }
};

}  // namespace

TEST(PackedNormal, ExpandsFieldsAsSpecified)
{
    struct Case {
        uint32_t word;
        float x, y, z;
    };
    const float r = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {0, 0, 0, 1},
        {0x3FF, 1, 0, 0},
        {0x400, -1, 0, 0},
        {0x3FFu << 11, 0, 1, 0},
        {0x1FFu << 22, 0, 0, 1},
        {0x200u << 22, 0, 0, -1},
        {0x3FFu | (0x1FFu << 22), r, 0, r},
    };
    for (const Case& c : cases) {
        float n[3];
        Hw::unpackNormal(c.word, n);
        EXPECT_NEAR(n[0], c.x, 1e-6f) << std::hex << c.word;
        EXPECT_NEAR(n[1], c.y, 1e-6f) << std::hex << c.word;
        EXPECT_NEAR(n[2], c.z, 1e-6f) << std::hex << c.word;
    }
    // The smallest fields give values too small to sum above zero only
    // together with zeros elsewhere; a nonzero word always normalises.
    float n[3];
    Hw::unpackNormal(0x1, n);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
}

TEST_F(VertexBufferTest, PackedNormalsBecomeAFloatStream)
{
    // Packed words every 20 bytes: the last one ends 4 bytes into its slot.
    std::vector<uint8_t> source(20 * 2 + 4, 0);
    const uint32_t words[3] = {0, 0x3FF, 0x200u << 22};
    for (int i = 0; i < 3; ++i) std::memcpy(&source[size_t(i) * 20], &words[i], 4);
    Hw::cVertexBuffer normals;
    EXPECT_FALSE(normals.create(source.data(), 12, 3, 20, source.size() - 1)) << "the last word runs past the source";
    EXPECT_FALSE(normals.create(source.data(), 12, 3, 20)) << "a packed source needs its size";
    EXPECT_FALSE(normals.create(source.data(), 16, 3, 20, source.size())) << "float normals are 12 bytes";
    ASSERT_TRUE(normals.create(source.data(), 12, 3, 20, source.size()));
    auto* f = static_cast<const float*>(normals.lock());
    ASSERT_NE(f, nullptr);
    const float expected[9] = {0, 0, 1, 1, 0, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(f[i], expected[i], 1e-6f) << i;
    normals.unlock();
    EXPECT_EQ(normals.packedStride(), 20u);
    normals.release();
    EXPECT_EQ(normals.packedStride(), 20u) << "release keeps the packed stride";
    EXPECT_EQ(normals.buffer(), 0u);
}

TEST_F(VertexBufferTest, CreateWriteAndRelease)
{
    const float a[6] = {1, 2, 3, 4, 5, 6};
    Hw::cVertexBuffer v;
    ASSERT_TRUE(v.create(a, 12, 2, 0));
    const uint32_t first = v.buffer();
    EXPECT_FALSE(v.create(a, 12, 2, 0)) << "a second creation fails";
    EXPECT_EQ(v.buffer(), first) << "and keeps the first buffer";
    const float b[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(v.write(b, 12, 3)) << "another count";
    auto* p = static_cast<const float*>(v.lock());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[5], 6.0f) << "nothing copied";
    v.unlock();
    ASSERT_TRUE(v.write(b, 12, 2));
    EXPECT_EQ(static_cast<const float*>(v.lock())[0], 9.0f);
    v.unlock();
    EXPECT_FALSE(v.create(a, 12, 4, 0, sizeof a)) << "a source shorter than the buffer";

    const uint32_t idx[3] = {0, 1, 2};
    Hw::cIndexBuffer ib;
    EXPECT_FALSE(ib.create(idx, 3, 3)) << "only 16- and 32-bit indices";
    ASSERT_TRUE(ib.create(idx, 4, 3));
    EXPECT_FALSE(ib.write(idx, 2, 3));
    EXPECT_TRUE(ib.write(idx, 4, 3));
    ib.release();
    EXPECT_EQ(ib.buffer(), 0u);

    // Without a device nothing is made, and records outliving it release quietly.
    Hw::finalize();
    Hw::cVertexBuffer late;
    EXPECT_FALSE(late.create(a, 12, 2, 0));
    v.release();
}

TEST_F(VertexBufferTest, VertexFormatsTakeKnownElementsOnly)
{
    struct Format : Hw::cVertexFormat {
        bool create() override { return false; }
        using cVertexFormat::create;
    };
    using platform::VertexElement;
    const VertexElement good[] = {{0, 0, platform::kDeclFloat3, 0, platform::kUsagePosition, 0},
                                  {1, 0, platform::kDeclUbyte4N, 0, platform::kUsageColor, 0},
                                  {1, 4, platform::kDeclFloat16x2, 0, platform::kUsageTexCoord, 2},
                                  Hw::kDeclEnd};
    Format f;
    ASSERT_TRUE(f.create(good));
    EXPECT_EQ(f.usageMask(), 0x1u | 0x10000u | 0x400u);
    struct Bad {
        const char* what;
        VertexElement element;
    };
    const Bad bad[] = {
        {"stream 16", {16, 0, platform::kDeclFloat3, 0, platform::kUsagePosition, 0}},
        {"short type", {0, 0, 6, 0, platform::kUsagePosition, 0}},
        {"texcoord 8", {0, 0, platform::kDeclFloat2, 0, platform::kUsageTexCoord, 8}},
        {"fog", {0, 0, platform::kDeclFloat1, 0, 11, 0}},
    };
    for (const Bad& b : bad) {
        const VertexElement list[] = {b.element, Hw::kDeclEnd};
        EXPECT_FALSE(f.create(list)) << b.what;
        EXPECT_EQ(f.declaration(), 0u) << b.what;
    }
    const VertexElement twice[] = {good[0], good[0], Hw::kDeclEnd};
    EXPECT_FALSE(f.create(twice)) << "one input twice";
}
