// The physics data manager: packfiles of registered packages loaded by the
// loader of their magic, found by data address, reserved while a movie plays,
// and dropped with their package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "physics_test_support.h"
#include "lib/qtxtools/PackageWriter.h"
#include "system/file/FilePackage.h"

using namespace phystest;

namespace {

int gDeleted = 0;

// The root object of a test packfile is the byte after its magic.
class TestResource : public HkResource {
public:
    explicit TestResource(const void* data) : contents_(const_cast<char*>(static_cast<const char*>(data)) + 4) {}
    ~TestResource() override { ++gDeleted; }
    void* getContents() override { return contents_; }

private:
    void* contents_;
};

HkResource* loadTest(const void* data, uint32_t size)
{
    // A packfile of the test kind holds at least one byte after its magic.
    return size > 4 ? new TestResource(data) : nullptr;
}

bool gMoviePlaying = false;
uint32_t gPhase = 1;

// A package of `count` packfiles ("pNNN.hkx") with the given bodies, plus a
// file of another kind.
struct Package {
    std::vector<uint8_t> bytes;
    Hw::cFilePackage view;
    explicit Package(const std::vector<std::string>& bodies)
    {
        qtxtools::PackageWriter writer;
        for (size_t i = 0; i < bodies.size(); ++i)
            EXPECT_TRUE(writer.addWithExtension("p" + std::to_string(i) + ".hkx", "hkx", bodies[i]));
        EXPECT_TRUE(writer.add("other.bxm", "TST1 not a packfile"));
        EXPECT_TRUE(writer.build(bytes));
        EXPECT_TRUE(view.setArchive(0, bytes.data(), bytes.size()));
    }
    const void* file(uint32_t i) const { return view.getFileData(Hw::cFilePackage::makeIndex(0, i)); }
};

std::vector<std::string> packfiles(size_t count, const char* magic = "TST1")
{
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) out.push_back(std::string(magic) + "body" + std::to_string(i));
    return out;
}

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        gDeleted = 0;
        gMoviePlaying = false;
        gPhase = 1;
        HkDataManager::Conditions conditions;
        conditions.moviePlaying = [] { return gMoviePlaying; };
        conditions.phaseState = [] { return gPhase; };
        HkDataManager::setConditions(conditions);
        ASSERT_TRUE(HkDataManager::registerLoader("TST1", loadTest));
        ASSERT_TRUE(HavokWorld::initialize());
        data = HkDataManager::getInstance();
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override
    {
        HavokWorld::finalize();
        HkDataManager::unregisterLoader("TST1");
        HkDataManager::setConditions({});
    }
    HkDataManager* data = nullptr;
};

TEST_F(DataManagerTest, ARegisteredPackageIsFoundByDataAddressAndLoadedOnce)
{
    Package package(packfiles(3));
    EXPECT_TRUE(data->registerPackage(package.view));
    EXPECT_EQ(data->getLoadedCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(data->getContents(package.file(i)), static_cast<const char*>(package.file(i)) + 4);
    // The other file is no packfile.
    EXPECT_EQ(data->getContents(package.file(3)), nullptr);
    EXPECT_TRUE(data->registerPackage(package.view));
    EXPECT_EQ(data->getLoadedCount(), 3u);
    EXPECT_EQ(data->getResource(package.file(0))->getReferenceCount(), 2);
    // Unregistering deletes them, references or not.
    data->unregisterPackage(package.view);
    EXPECT_EQ(data->getLoadedCount(), 0u);
    EXPECT_EQ(gDeleted, 3);
    EXPECT_EQ(data->getContents(package.file(0)), nullptr);
}

TEST_F(DataManagerTest, UnknownOrBadContentLoadsNothing)
{
    Package package({"ABCDunknown magic", "TST1", "TS"});
    data->registerPackage(package.view);
    EXPECT_EQ(data->getLoadedCount(), 0u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(data->getContents(package.file(i)), nullptr);
    EXPECT_FALSE(HkDataManager::registerLoader("TST1", loadTest));  // one loader per magic
}

TEST_F(DataManagerTest, WhileAMoviePlaysPackfilesWaitForTheFlush)
{
    gMoviePlaying = true;
    Package package(packfiles(2));
    data->registerPackage(package.view);
    EXPECT_EQ(data->getReservedCount(), 2u);
    EXPECT_EQ(data->getContents(package.file(0)), nullptr);
    data->flushReserved();
    EXPECT_EQ(data->getReservedCount(), 0u);
    EXPECT_NE(data->getContents(package.file(0)), nullptr);
    EXPECT_NE(data->getContents(package.file(1)), nullptr);
}

TEST_F(DataManagerTest, PhaseStatesZeroAndNineLoadAtOnce)
{
    gMoviePlaying = true;
    for (uint32_t phase : {0u, 9u}) {
        gPhase = phase;
        EXPECT_FALSE(HkDataManager::isReserveMode()) << phase;
    }
    gPhase = 4;
    EXPECT_TRUE(HkDataManager::isReserveMode());
}

TEST_F(DataManagerTest, ReservedUnitsOfAnUnregisteredPackageNeverLoad)
{
    gMoviePlaying = true;
    Package first(packfiles(2)), second(packfiles(1, "TST1x"));
    data->registerPackage(first.view);
    data->registerPackage(second.view);
    data->unregisterPackage(first.view);
    EXPECT_EQ(data->getReservedCount(), 1u);
    data->flushReserved();
    EXPECT_EQ(data->getLoadedCount(), 1u);
    EXPECT_EQ(data->getContents(first.file(0)), nullptr);
    EXPECT_NE(data->getContents(second.file(0)), nullptr);

    Package third(packfiles(2));
    data->registerPackage(third.view);
    data->clearReserved();
    data->flushReserved();
    EXPECT_EQ(data->getLoadedCount(), 1u);
}

TEST_F(DataManagerTest, The513thRecordFailsAndAFullReserveListLoadsAtOnce)
{
    Package package(packfiles(HkDataManager::kRecordCount + 1));
    data->registerPackage(package.view);
    EXPECT_EQ(data->getLoadedCount(), HkDataManager::kRecordCount);
    EXPECT_EQ(data->getContents(package.file(HkDataManager::kRecordCount)), nullptr);
    data->unregisterPackage(package.view);
    EXPECT_EQ(data->getLoadedCount(), 0u);

    gMoviePlaying = true;
    Package reserved(packfiles(HkDataManager::kReserveCapacity + 1));
    data->registerPackage(reserved.view);
    EXPECT_EQ(data->getReservedCount(), HkDataManager::kReserveCapacity);
    EXPECT_EQ(data->getLoadedCount(), 1u);
    EXPECT_NE(data->getContents(reserved.file(HkDataManager::kReserveCapacity)), nullptr);
}

TEST_F(DataManagerTest, DestructionDeletesEveryLoadedResource)
{
    Package package(packfiles(4));
    data->registerPackage(package.view);
    HavokWorld::finalize();
    EXPECT_EQ(gDeleted, 4);
    ASSERT_TRUE(HavokWorld::initialize());
}

}  // namespace
