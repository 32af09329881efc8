// The light probe table (slots by owner, group count, file versions and
// short files), the irradiance registers and the half-float conversion.
#include "hw/device/LightProbe.h"
#include "hw/device/Shader.h"
#include "lib/qtxtools/PackageWriter.h"
#include "support/null_device.h"
#include "system/file/FilePackage.h"
#include "system/objread/ObjReadSystem.h"
#include "system/room/RoomManager.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A "gil" image: version, count and `records` records whose first word is
// base + i and whose position is (i, 2i, 3i).
std::vector<uint8_t> gilFile(uint32_t version, uint32_t count, uint32_t records, uint32_t base)
{
    const uint32_t words = version >= 2 ? 33 : 31;
    std::vector<uint32_t> w = {0xABCDu, version, 0, count};
    for (uint32_t i = 0; i < records; ++i) {
        w.push_back(base + i);
        for (float f : {float(i), 2.0f * float(i), 3.0f * float(i)}) {
            uint32_t b;
            std::memcpy(&b, &f, 4);
            w.push_back(b);
        }
        for (uint32_t k = 4; k < words; ++k) {
            const float f = k < 31 ? 0.5f * float(k) : 7.0f + float(k);
            uint32_t b;
            std::memcpy(&b, &f, 4);
            w.push_back(b);
        }
    }
    std::vector<uint8_t> bytes(w.size() * 4);
    std::memcpy(bytes.data(), w.data(), bytes.size());
    return bytes;
}

class LightProbeTest : public ::testing::Test {
protected:
    void SetUp() override { table = std::make_unique<Hw::cLightProbeTable>(); }
    std::unique_ptr<Hw::cLightProbeTable> table;
};

TEST_F(LightProbeTest, OwnersFillFreeSlotsInOrderAndRemovalFreesThem)
{
    const auto first = gilFile(2, 3, 3, 100), second = gilFile(2, 4, 4, 200), third = gilFile(2, 3, 3, 300);
    ASSERT_TRUE(table->addProbes(1, first.data(), first.size()));
    ASSERT_TRUE(table->addProbes(2, second.data(), second.size()));
    EXPECT_EQ(table->groupCount(), 2u);
    for (uint32_t s = 0; s < 7; ++s) {
        EXPECT_EQ(table->status(s).owner, s < 3 ? 1 : 2) << s;
        EXPECT_EQ(table->record(s).word, s < 3 ? 100 + s : 200 + s - 3) << s;
    }
    table->removeProbes(1);
    EXPECT_EQ(table->groupCount(), 1u);
    for (uint32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(table->status(s).flags, 0u);
        EXPECT_EQ(table->status(s).owner, -1);
    }
    // Removing an owner without slots changes nothing.
    table->removeProbes(9);
    EXPECT_EQ(table->groupCount(), 1u);
    ASSERT_TRUE(table->addProbes(3, third.data(), third.size()));
    for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(table->record(s).word, 300 + s);
    EXPECT_EQ(table->usedSlots(), 7u);
}

TEST_F(LightProbeTest, VersionsDecideTheExtraFloatsAndTheOffsetMovesPositions)
{
    const auto v1 = gilFile(1, 2, 2, 0), v2 = gilFile(2, 1, 1, 0);
    const float offset[3] = {10.0f, 20.0f, 30.0f};
    ASSERT_TRUE(table->addProbes(1, v1.data(), v1.size(), offset));
    ASSERT_TRUE(table->addProbes(2, v2.data(), v2.size()));
    EXPECT_EQ(table->status(1).flags & Hw::LightProbeStatus::kHasExtra, 0u);
    EXPECT_EQ(table->record(1).extra[0], 0.0f);
    EXPECT_EQ(table->record(1).extra[1], 0.0f);
    EXPECT_FLOAT_EQ(table->record(1).position[0], 11.0f);
    EXPECT_FLOAT_EQ(table->record(1).position[2], 33.0f);
    EXPECT_FLOAT_EQ(table->record(1).coefficients[0], 2.0f);  // word 4
    EXPECT_NE(table->status(2).flags & Hw::LightProbeStatus::kHasExtra, 0u);
    EXPECT_FLOAT_EQ(table->record(2).extra[0], 38.0f);
    EXPECT_FLOAT_EQ(table->record(2).extra[1], 39.0f);
}

TEST_F(LightProbeTest, ShortFilesAreReadOnlyAsFarAsTheyReach)
{
    // A count of 100 with two records: the two are stored.
    const auto longCount = gilFile(2, 100, 2, 0);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[longCount.size()]);
    std::memcpy(exact.get(), longCount.data(), longCount.size());
    ASSERT_TRUE(table->addProbes(1, exact.get(), longCount.size()));
    EXPECT_EQ(table->usedSlots(), 2u);
    // Cut inside the second record: one.
    ASSERT_TRUE(table->addProbes(2, exact.get(), longCount.size() - 1));
    EXPECT_EQ(table->usedSlots(), 3u);
    // Shorter than the header: refused, no group counted.
    EXPECT_FALSE(table->addProbes(3, exact.get(), 15));
    EXPECT_FALSE(table->addProbes(3, nullptr, 0));
    EXPECT_EQ(table->groupCount(), 2u);
    // A count of 0xFFFFFFFF sizes nothing by itself.
    auto huge = gilFile(0, 0xFFFFFFFFu, 1, 0);
    ASSERT_TRUE(table->addProbes(4, huge.data(), huge.size()));
    EXPECT_EQ(table->usedSlots(), 4u);
}

TEST_F(LightProbeTest, AFullTableDropsTheRest)
{
    const auto big = gilFile(0, 1000, 1000, 0);
    ASSERT_TRUE(table->addProbes(1, big.data(), big.size()));
    ASSERT_TRUE(table->addProbes(2, big.data(), big.size()));
    EXPECT_EQ(table->usedSlots(), Hw::cLightProbeTable::kSlots);
    EXPECT_EQ(table->status(1023).owner, 2);
    EXPECT_EQ(table->record(1023).word, 23u);
}

TEST(FloatToHalf, TruncatesAndKeepsTheSpecialValues)
{
    struct Case {
        float value;
        uint16_t half;
    };
    const float tiny = std::ldexp(1.0f, -20), tooTiny = std::ldexp(1.0f, -30);
    const Case cases[] = {
        {1.0f, 0x3C00},      {-2.0f, 0xC000},     {65536.0f, 0x7C00}, {-1.0e9f, 0xFC00},
        {tiny, 0x0010},      {-tiny, 0x8010},     {tooTiny, 0x0000},  {-tooTiny, 0x0000},
        {65504.0f, 0x7BFF},  {1.0009765f, 0x3C00},  // the mantissa is cut, not rounded
        {std::ldexp(1.0f, -14), 0x0400},
    };
    for (const Case& c : cases) EXPECT_EQ(Hw::floatToHalf(c.value), c.half) << c.value;
    EXPECT_EQ(Hw::floatToHalf(0x7F800000u), 0x7C00);
    EXPECT_EQ(Hw::floatToHalf(0xFF800000u), 0xFC00);
    // A NaN stays a NaN, also when its kept bits would be zero.
    EXPECT_EQ(Hw::floatToHalf(0x7F800001u) & 0x7C00, 0x7C00);
    EXPECT_NE(Hw::floatToHalf(0x7F800001u) & 0x03FF, 0);
    EXPECT_EQ(Hw::floatToHalf(0x7FC00000u), 0x7E00);
}

TEST(ModelIrradiance, MatricesGoTransposedToTheirRegistersOnlyWithProbes)
{
    ASSERT_TRUE(testsupport::startNullDevice(32, 32));
    Hw::g_LightProbeTable.clear();
    float sh[27];
    for (int i = 0; i < 27; ++i) sh[i] = float(i + 1);
    Hw::setModelIrradiance(sh);
    const float* shadow = Hw::vertexConstantShadow();
    for (int i = 0; i < 48; ++i) EXPECT_EQ(shadow[195 * 4 + i], 0.0f) << i;
    const auto file = gilFile(2, 1, 1, 0);
    ASSERT_TRUE(Hw::g_LightProbeTable.addProbes(5, file.data(), file.size()));
    Hw::setModelIrradiance(sh);
    float m[16];
    Hw::irradianceMatrix(sh + 9, m);  // green
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(shadow[(199 + c) * 4 + r], m[r * 4 + c]);
    // Row 3, column 3: c4 L00 - c5 L20 (L00 = 10, L20 = 16 for green).
    EXPECT_FLOAT_EQ(m[15], 0.886227f * 10.0f - 0.247708f * 16.0f);
    EXPECT_FLOAT_EQ(m[5], -0.429043f * 18.0f);
    Hw::setModelIrradiance(nullptr);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(shadow[195 * 4 + i], 0.0f) << i;
    Hw::g_LightProbeTable.clear();
    Hw::finalize();
}

}  // namespace

namespace {

TEST(LightProbeSources, ObjectPackagesAndRoomsReachTheTableUnderTheirIds)
{
    ASSERT_TRUE(testsupport::startNullDevice(32, 32));
    Hw::g_LightProbeTable.clear();
    const auto gil = gilFile(2, 2, 2, 40);
    qtxtools::PackageWriter writer;
    ASSERT_TRUE(writer.add("em0010.gil", std::string_view(reinterpret_cast<const char*>(gil.data()), gil.size())));
    std::vector<uint8_t> image;
    ASSERT_TRUE(writer.build(image));
    Hw::cFilePackage package;
    ASSERT_TRUE(package.setArchive(0, image.data(), image.size()));
    EXPECT_TRUE(ObjectDataSetup::takeLightProbes(0x10010, package));
    EXPECT_EQ(Hw::g_LightProbeTable.status(1).owner, 0x10010);
    Hw::cFilePackage empty;
    EXPECT_FALSE(ObjectDataSetup::takeLightProbes(0x10011, empty));
    // The device layer's start-up installed the object read system's
    // delivery and withdrawal of an object's probes.
    const ObjReadSystem::Services& objects = ObjReadSystem::instance().services();
    ASSERT_NE(objects.registerObjLightProbes, nullptr);
    ASSERT_NE(objects.unregisterObjLightProbes, nullptr);
    objects.registerObjLightProbes(package, 0x20010);
    EXPECT_EQ(Hw::g_LightProbeTable.status(2).owner, 0x20010);
    EXPECT_EQ(Hw::g_LightProbeTable.groupCount(), 2u);
    objects.unregisterObjLightProbes(0x20010);
    EXPECT_EQ(Hw::g_LightProbeTable.groupCount(), 1u);
    EXPECT_EQ(Hw::g_LightProbeTable.status(2).owner, -1);
    // The device layer's start-up installed the room hooks.
    const RoomManager::LightGridHooks& rooms = RoomManager::lightGridHooks();
    ASSERT_NE(rooms.addRoom, nullptr);
    rooms.addRoom(0x310, gil.data(), uint32_t(gil.size()));
    EXPECT_EQ(Hw::g_LightProbeTable.status(2).owner, 0x310);
    EXPECT_EQ(Hw::g_LightProbeTable.groupCount(), 2u);
    rooms.removeRoom(0x310);
    EXPECT_EQ(Hw::g_LightProbeTable.groupCount(), 1u);
    EXPECT_EQ(Hw::g_LightProbeTable.usedSlots(), 2u);
    Hw::g_LightProbeTable.clear();
    Hw::finalize();
    EXPECT_EQ(RoomManager::lightGridHooks().addRoom, nullptr);
    EXPECT_EQ(ObjReadSystem::instance().services().registerObjLightProbes, nullptr);
}

}  // namespace
