// The texture id registry, lockable textures, and the services the device
// layer hands to the streaming and the movie player when it is created.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hw/device/Device.h"
#include "support/null_device.h"
#include "hw/device/MovieFrameDraw.h"
#include "hw/device/TargetTexture.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/clock.h"
#include "platform/movie_encoder.h"
#include "support/temp_dir.h"
#include "system/file/Dvd.h"
#include "system/file/DvdRead.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/movie/MovieKit.h"
#include "system/movie/MovieLayer.h"
#include "system/objread/ObjReadSystem.h"
#include "system/texture/HTextureStreamer.h"
#include "system/thread/Thread.h"

namespace {

namespace tim = Hw::TextureInfoManager;
using testsupport::ScopedEnv;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tim::initialize()); }
    void TearDown() override { tim::finalize(); }

    // An entry of a row that registers its id (0x40: as a secondary value).
    static std::unique_ptr<Hw::cTextureInstance> entry(uint32_t flags = Hw::kTextureRowRegister)
    {
        auto e = std::make_unique<Hw::cTextureInstance>();
        e->flags = flags;
        return e;
    }
};

TEST_F(RegistryTest, TheLatestPrimaryEntryWinsUntilItIsUnregistered)
{
    EXPECT_FALSE(tim::initialize());
    auto older = entry(), newer = entry(), second = entry(Hw::kTextureRowRegister | Hw::kTextureRowSecondary);
    ASSERT_TRUE(tim::registerInstance(older.get(), 0x1000));
    ASSERT_TRUE(tim::registerInstance(newer.get(), 0x1000));
    ASSERT_TRUE(tim::registerInstance(second.get(), 0x1000));
    EXPECT_EQ(newer->id, 0x1000u);
    Hw::TextureInfo* r = tim::find(0x1000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 3);
    EXPECT_EQ(r->flags, Hw::kTextureInfoPrimary | Hw::kTextureInfoPrimaryMany | Hw::kTextureInfoSecondary);
    EXPECT_EQ(tim::resolve(0x1000), newer.get());
    EXPECT_TRUE(tim::unregisterInstance(newer.get()));
    EXPECT_FALSE(tim::unregisterInstance(newer.get())) << "an entry is withdrawn once";
    EXPECT_EQ(tim::resolve(0x1000), older.get());
    EXPECT_EQ(r->flags, Hw::kTextureInfoPrimary | Hw::kTextureInfoSecondary);
    EXPECT_TRUE(tim::unregisterInstance(older.get()));
    EXPECT_EQ(tim::resolve(0x1000), second.get()) << "the secondary value once no primary is left";
    EXPECT_TRUE(tim::unregisterInstance(second.get()));
    EXPECT_EQ(tim::find(0x1000), nullptr);
    EXPECT_EQ(tim::recordCount(), 0u);
    // Id 0 is refused: no lookup could find it.
    EXPECT_FALSE(tim::registerInstance(older.get(), 0));
    EXPECT_EQ(tim::recordCount(), 0u);
    EXPECT_TRUE(tim::unregisterInstance(entry(0).get())) << "entries of unregistered rows succeed at once";
}

TEST_F(RegistryTest, PlaceholdersShowTheDefaultUntilThePackageArrives)
{
    // Without a default record nothing is made.
    EXPECT_EQ(tim::acquire(0x2000), nullptr);
    EXPECT_EQ(tim::createPlaceholder(0x2000), nullptr);
    EXPECT_EQ(tim::recordCount(), 0u);
    EXPECT_EQ(tim::acquire(0), nullptr);

    auto fallback = entry();
    ASSERT_TRUE(tim::registerInstance(fallback.get(), Hw::kDefaultTextureId));
    Hw::TextureInfo* r = tim::acquire(0x2000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(tim::acquire(0x2000), r);
    EXPECT_EQ(r->count, 3);  // the default link and two references
    EXPECT_EQ(tim::resolve(0x2000), fallback.get());
    EXPECT_EQ(r->flags, Hw::kTextureInfoSecondary | Hw::kTextureInfoPlaceholder | Hw::kTextureInfoDefaultOnly);

    auto real = entry();
    ASSERT_TRUE(tim::registerInstance(real.get(), 0x2000));
    EXPECT_EQ(tim::resolve(0x2000), real.get());
    EXPECT_EQ(r->flags & (Hw::kTextureInfoPlaceholder | Hw::kTextureInfoReplaced),
              Hw::kTextureInfoPlaceholder | Hw::kTextureInfoReplaced);
    EXPECT_EQ(r->flags & Hw::kTextureInfoDefaultOnly, 0u);

    tim::releaseReference(r);
    tim::releaseReference(r);
    EXPECT_EQ(r->count, 2) << "the real and the default link";
    EXPECT_NE(r->flags & Hw::kTextureInfoPlaceholder, 0u);
    // The real entry goes: below 2, the default link goes too, and the record.
    EXPECT_TRUE(tim::unregisterInstance(real.get()));
    EXPECT_EQ(tim::find(0x2000), nullptr);
    EXPECT_TRUE(tim::unregisterInstance(fallback.get()));
    EXPECT_EQ(tim::recordCount(), 0u);
}

TEST_F(RegistryTest, TheFrameCacheKeepsMissesAndSixteenPairs)
{
    Hw::setFrameCounter(7);
    tim::resetFrameCache();
    EXPECT_EQ(tim::lookup(0x3001, 7), nullptr);
    auto e = entry();
    ASSERT_TRUE(tim::registerInstance(e.get(), 0x3001));
    EXPECT_EQ(tim::lookup(0x3001, 7), nullptr) << "a miss stays cached for the frame";
    Hw::setFrameCounter(8);
    tim::resetFrameCache();
    EXPECT_EQ(tim::lookup(0x3001, 8), e.get());

    // Sixteen more ids: the seventeenth pair overwrites the first.
    std::vector<std::unique_ptr<Hw::cTextureInstance>> others;
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(tim::lookup(0x4000 + i, 8), nullptr);
    auto late = entry();
    ASSERT_TRUE(tim::registerInstance(late.get(), 0x4001));
    tim::unregisterInstance(e.get());
    EXPECT_EQ(tim::lookup(0x4001, 8), nullptr) << "still cached";
    EXPECT_EQ(tim::lookup(0x3001, 8), nullptr) << "its pair was overwritten: resolved again";
    tim::forgetCached(0x4001);
    EXPECT_EQ(tim::lookup(0x4001, 8), late.get());
    // A cache of another frame answers nothing.
    EXPECT_EQ(tim::lookup(0x4001, 9), late.get());
    tim::unregisterInstance(late.get());
}

TEST_F(RegistryTest, FullPoolsFallBackToTheHeap)
{
    std::vector<std::unique_ptr<Hw::cTextureInstance>> entries;
    const uint32_t ids = tim::kNodePool + 10;  // past the record, link and node pools
    for (uint32_t i = 1; i <= ids; ++i) {
        entries.push_back(entry());
        ASSERT_TRUE(tim::registerInstance(entries.back().get(), i));
    }
    for (uint32_t i = 0; i < tim::kLinkPool - ids + 5; ++i) {
        entries.push_back(entry());
        ASSERT_TRUE(tim::registerInstance(entries.back().get(), 1 + i % ids));
    }
    tim::PoolUse use = tim::poolUse();
    EXPECT_EQ(use.records, tim::kRecordPool);
    EXPECT_EQ(use.links, tim::kLinkPool);
    EXPECT_EQ(use.nodes, tim::kNodePool);
    EXPECT_GT(use.heapBytes, 0u);
    EXPECT_EQ(tim::recordCount(), ids);
    EXPECT_EQ(tim::resolve(ids), entries[ids - 1].get());
    for (auto& e : entries) EXPECT_TRUE(tim::unregisterInstance(e.get()));
    use = tim::poolUse();
    EXPECT_EQ(use.records + use.links + use.nodes, 0u);
    EXPECT_EQ(use.heapBytes, 0u);
}

TEST_F(RegistryTest, CountersAndBucketVisits)
{
    auto fallback = entry();
    ASSERT_TRUE(tim::registerInstance(fallback.get(), Hw::kDefaultTextureId));
    tim::resetCreatedCount();
    for (uint32_t i = 1; i <= 5; ++i) ASSERT_NE(tim::acquire(7 + i * tim::kBucketCount), nullptr);
    EXPECT_EQ(tim::createdCount(), 5);
    uint32_t visited = 0;
    tim::forEachInBucket(
        7,
        [](void* c, Hw::TextureInfo& r) {
            ++*static_cast<uint32_t*>(c);
            r.flags |= Hw::kTextureInfoStreamed;
            tim::releaseReference(&r);  // the visit may release the record it is given
        },
        &visited);
    EXPECT_EQ(visited, 5u);
    EXPECT_EQ(tim::releasedCount(), 5);
    EXPECT_EQ(tim::recordCount(), 1u);
    tim::unregisterInstance(fallback.get());
}

// The device installs the registry into the streaming; a texture asked for
// before its package is upgraded from its high-resolution file, which
// becomes a texture set that registers the id.
TEST(DeviceServices, TheStreamingUpgradesTexturesOfTheDevicesRegistry)
{
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    testsupport::TempDir root;
    std::filesystem::create_directories(root.file("HTextures"));
    const std::string high = qtxtools::makeWtb(
        {{qtxtools::makeDds(qtxtools::DdsFormat::Argb, 8, 8, {std::vector<uint32_t>(64, 0xFF00FF00u)}, 0), 0x20,
          0xabcdef}});
    ASSERT_TRUE(testsupport::writeFile(root.file("HTextures/00abcdef.wtb"), high));
    const std::string defaults = qtxtools::makeWtb(
        {{qtxtools::makeDds(qtxtools::DdsFormat::Argb, 1, 1, {{0xFF808080u}}), 0x20, Hw::kDefaultTextureId}});
    Hw::cHeapGlobal::GetInstance().destroy();
    ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE"));
    ASSERT_TRUE(g_GlobalHeap.create(std::size_t(16) << 20, &Hw::cHeapGlobal::GetInstance(), "GLOBAL"));
    ASSERT_TRUE(g_EnemyBgVHeap.create(std::size_t(8) << 20, &Hw::cHeapGlobal::GetInstance(), "ENEMY_BG_V"));
    ASSERT_TRUE(Hw::Dvd::initialize(root.path().c_str(), 1, nullptr, nullptr, 0));
    ObjReadSystem& reads = ObjReadSystem::instance();
    reads.setFileAccess(ObjReadSystem::defaultFileAccess());
    ASSERT_TRUE(reads.initialize(&g_GlobalHeap));

    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    EXPECT_EQ(HTextureStreamer::device(), tim::streamingDevice());
    Hw::cTexture defaultSet;
    ASSERT_TRUE(defaultSet.createFromWtb(defaults.data(), defaults.size()));
    ASSERT_TRUE(HTextureStreamer::initialize());
    Hw::TextureInfo* r = tim::acquire(0xabcdef);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(tim::resolve(0xabcdef), defaultSet.getEntry(0));
    HTextureStreamer::startScene();
    auto frame = [&] {
        HTextureStreamer::update();
        Hw::Dvd::update();
        Hw::Dvd::waitForReaders();
        reads.update();
    };
    for (int i = 0; i < 50 && !HTextureStreamer::isStateIdle(); ++i) frame();
    ASSERT_TRUE(HTextureStreamer::isStateIdle());
    const Hw::cTextureInstance* upgraded = tim::resolve(0xabcdef);
    ASSERT_NE(upgraded, nullptr);
    EXPECT_NE(upgraded, defaultSet.getEntry(0));
    EXPECT_EQ(upgraded->width, 8u);
    EXPECT_EQ(upgraded->mipLevels, 4u);
    EXPECT_TRUE(r->flags & Hw::kTextureInfoStreamed);
    EXPECT_TRUE(r->flags & Hw::kTextureInfoReplaced);

    HTextureStreamer::finalize();
    Hw::finalize();  // releases every set, the streamed one too
    EXPECT_EQ(HTextureStreamer::device(), nullptr);
    reads.finalize();
    Hw::Dvd::finalize();
    g_EnemyBgVHeap.destroy();
    g_GlobalHeap.destroy();
    Hw::cHeapGlobal::GetInstance().destroy();
}

// A movie played through the device's lockable textures and drawn with the
// built-in drawer.
TEST(DeviceServices, MoviesFillTheDevicesLockableTextures)
{
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    ScopedEnv audio{"ALSOFT_DRIVERS", std::string("null")};
    platform::MovieEncodeSpec spec;
    spec.frames = 6;
    spec.alpha = true;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::encodeMovie(spec, bytes));
    Hw::cHeapGlobal::GetInstance().destroy();
    ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE"));
    Hw::cHeapVariable heap;
    ASSERT_TRUE(heap.create(std::size_t(16) << 20, &Hw::cHeapGlobal::GetInstance(), "MOVIE"));
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(8));
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));

    MovieLayerConfig config;
    MovieLayer::setDefaults(config);
    config.onDemand = 1;
    ASSERT_TRUE(MovieLayer::initialize(config));
    MoviePlayParams params;
    params.flags = MovieLayer::kFlagStartAtOnce | MovieLayer::kFlagStayAtEnd | MovieLayer::kFlagBuiltInDrawer;
    const uint32_t id = MovieLayer::playMemory(bytes.data(), uint32_t(bytes.size()), params, &heap);
    ASSERT_NE(id, 0u);
    const uint64_t until = platform::clockTicks() + 5 * platform::kClockFrequency;
    while (MovieLayer::getPhase(id) != MovieLayer::kPhaseEnded && platform::clockTicks() < until) {
        MovieLayer::drawPass();
        MovieLayer::update();
        platform::sleepMs(2);
    }
    ASSERT_EQ(MovieLayer::getPhase(id), MovieLayer::kPhaseEnded);
    MovieFrame frame{};
    ASSERT_EQ(MovieLayer::getFrameTextures(id, &frame), uint32_t(kMovieFrameYuva));
    auto* y = static_cast<Hw::cLockableTexture*>(frame.textures[0]);
    auto* a = static_cast<Hw::cLockableTexture*>(frame.textures[3]);
    EXPECT_EQ(y->mode(), 3u);
    EXPECT_EQ(y->width(), 64u);
    void* bits = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(y->lockReadOnly(&bits, &pitch));
    EXPECT_NEAR(static_cast<const uint8_t*>(bits)[0], platform::lumaOfFrame(5), 3);
    EXPECT_TRUE(y->unlock());
    ASSERT_TRUE(a->lockReadOnly(&bits, &pitch));
    EXPECT_EQ(static_cast<const uint8_t*>(bits)[0], platform::alphaOfFrame(5));
    EXPECT_TRUE(a->unlock());
    EXPECT_GT(Hw::movieDrawCount(), 0u);
    EXPECT_EQ(Hw::lastMovieDraw().planes, 4u);
    EXPECT_FLOAT_EQ(Hw::lastMovieDraw().rect[2], 1280.0f);
    EXPECT_FLOAT_EQ(Hw::lastMovieDraw().rect[3], 720.0f);

    MovieLayer::shutdown();
    Hw::finalize();
    Hw::ThreadEnvironment::terminate();
    heap.destroy();
    Hw::cHeapGlobal::GetInstance().destroy();
}

}  // namespace
