// The texture id registry, lockable textures, and the services the device
// layer hands to the streaming and the movie player when it is created.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "hw/device/Device.h"
#include "support/null_device.h"
#include "hw/device/MovieFrameDraw.h"
#include "hw/device/TargetTexture.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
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
};

TEST_F(RegistryTest, AcquireCreatesOnceAndTheLastReleaseDeletes)
{
    EXPECT_FALSE(tim::initialize());
    EXPECT_EQ(tim::acquire(0), nullptr);
    Hw::TextureInfo* a = tim::acquire(0x1000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(tim::acquire(0x1000), a);
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(tim::createdCount(), 1);
    // Ids that share a bucket keep their own records.
    Hw::TextureInfo* b = tim::acquire(0x1000 + tim::kBucketCount);
    EXPECT_NE(b, a);
    EXPECT_EQ(tim::find(0x1000 + tim::kBucketCount), b);
    EXPECT_EQ(tim::recordCount(), 2u);

    tim::releaseReference(a);
    EXPECT_EQ(tim::releasedCount(), 0) << "only streamed records count as released";
    a->flags |= Hw::kTextureInfoStreamed;
    tim::releaseReference(a);
    EXPECT_EQ(tim::releasedCount(), 1);
    EXPECT_EQ(tim::find(0x1000), nullptr);
    EXPECT_EQ(tim::recordCount(), 1u);
    tim::resetCreatedCount();
    tim::resetReleasedCount();
    EXPECT_EQ(tim::createdCount(), 0);
    EXPECT_EQ(tim::releasedCount(), 0);
}

TEST_F(RegistryTest, AVisitMayReleaseTheRecordItIsGiven)
{
    for (uint32_t i = 1; i <= 5; ++i) tim::acquire(7 + i * tim::kBucketCount);
    uint32_t visited = 0;
    struct Context {
        uint32_t* visited;
    } context{&visited};
    tim::forEachInBucket(
        7,
        [](void* c, Hw::TextureInfo& r) {
            ++*static_cast<Context*>(c)->visited;
            tim::releaseReference(&r);
        },
        &context);
    EXPECT_EQ(visited, 5u);
    EXPECT_EQ(tim::recordCount(), 0u);
}

TEST_F(RegistryTest, AHighResolutionImageTakesAReferenceUntilReverted)
{
    Hw::TextureInfo* r = tim::acquire(0x77);
    const char image[] = "high";
    EXPECT_FALSE(tim::registerHighResolution(0x78, image, sizeof image));
    ASSERT_TRUE(tim::registerHighResolution(0x77, image, sizeof image));
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(tim::highResolutionImage(0x77), image);
    tim::revert(r);
    EXPECT_EQ(tim::highResolutionImage(0x77), nullptr);
}

// The device installs the registry into the streaming; a texture is then
// upgraded from its file and dropped when its model lets go.
TEST(DeviceServices, TheStreamingUpgradesTexturesOfTheDevicesRegistry)
{
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    testsupport::TempDir root;
    std::filesystem::create_directories(root.file("HTextures"));
    ASSERT_TRUE(testsupport::writeFile(root.file("HTextures/00abcdef.wtb"), "the high-resolution image"));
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
    ASSERT_TRUE(HTextureStreamer::initialize());
    Hw::TextureInfo* r = tim::acquire(0xabcdef);
    HTextureStreamer::startScene();
    auto frame = [&] {
        HTextureStreamer::update();
        Hw::Dvd::update();
        Hw::Dvd::waitForReaders();
        reads.update();
    };
    for (int i = 0; i < 50 && !HTextureStreamer::isStateIdle(); ++i) frame();
    ASSERT_TRUE(HTextureStreamer::isStateIdle());
    const void* image = tim::highResolutionImage(0xabcdef);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::memcmp(image, "the high", 8), 0);
    EXPECT_EQ(r->count, 2);

    tim::releaseReference(r);  // the model lets go
    frame();
    frame();
    EXPECT_EQ(tim::find(0xabcdef), nullptr);
    EXPECT_EQ(tim::recordCount(), 0u);

    HTextureStreamer::finalize();
    Hw::finalize();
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
