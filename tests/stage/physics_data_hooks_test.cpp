// Object data packages published by the object read system reach the
// physics data manager; other data does not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "lib/qtxtools/PackageWriter.h"
#include "stage/PhysicsDataHooks.h"
#include "system/file/FilePackage.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"

namespace {

class Root : public HkResource {
public:
    void* getContents() override { return this; }
};

TEST(StagePhysicsData, DatPackagesReachThePhysicsDataManager)
{
    auto& global = Hw::cHeapGlobal::GetInstance();
    if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(64) << 20, "ALL RESOURCE");
    if (!g_HavokHeap.isCreated()) g_HavokHeap.create(std::size_t(4) << 20, &global, "HAVOK");
    ASSERT_TRUE(HkDataManager::registerLoader("PHY1", [](const void*, uint32_t) -> HkResource* { return new Root; }));
    ASSERT_TRUE(HavokWorld::initialize());

    qtxtools::PackageWriter writer;
    ASSERT_TRUE(writer.addWithExtension("em_col.hkx", "hkx", "PHY1 collision"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.build(bytes));
    Hw::cFilePackage view(bytes.data(), bytes.size());
    const void* packfile = view.getFileData(Hw::cFilePackage::makeIndex(0, 0));

    StagePhysicsData::install();
    const ObjReadSystem::Services& services = ObjReadSystem::instance().services();
    ASSERT_EQ(services.publishDatPackage, &StagePhysicsData::publishDatPackage);
    ASSERT_EQ(services.withdrawDatPackage, &StagePhysicsData::withdrawDatPackage);

    // Not a "DAT" package: nothing.
    std::vector<uint8_t> other = bytes;
    other[0] = 'X';
    services.publishDatPackage({other.data(), uint32_t(other.size()), 0, 1, "other"});
    EXPECT_EQ(HkDataManager::getInstance()->getLoadedCount(), 0u);
    // A truncated one: nothing, and no read past its end.
    services.publishDatPackage({bytes.data(), 16, 0, 1, "short"});
    EXPECT_EQ(HkDataManager::getInstance()->getLoadedCount(), 0u);

    const FileRead::Info info{bytes.data(), uint32_t(bytes.size()), 0x20010, 1, "em0010.dat"};
    services.publishDatPackage(info);
    EXPECT_NE(HkDataManager::getInstance()->getContents(packfile), nullptr);
    services.withdrawDatPackage(info);
    EXPECT_EQ(HkDataManager::getInstance()->getContents(packfile), nullptr);

    HavokWorld::finalize();
    HkDataManager::unregisterLoader("PHY1");
}

}  // namespace
