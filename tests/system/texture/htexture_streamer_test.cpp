// High-resolution texture streaming over a registry of the test's own (the
// device layer's registry has tests of its own) and files read through the
// file layer and the object read system.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/file/dvd_fixture.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"
#include "system/texture/HTextureStreamer.h"

namespace {

namespace hts = HTextureStreamer;

// A registry with the counting rules of the device layer's: a new record
// counts as created, a released reference of a streamed record counts as
// released, and an upgrade registers the high-resolution image (one more
// reference).
class FakeRegistry : public hts::Device {
public:
    FakeRegistry() : buckets_(hts::kBucketCount) {}

    Hw::TextureInfo* add(uint32_t id, int32_t count = 1, uint32_t flags = 0)
    {
        auto r = std::make_unique<Hw::TextureInfo>();
        r->id = id;
        r->count = count;
        r->flags = flags;
        buckets_[id % hts::kBucketCount].push_back(std::move(r));
        ++created_;
        return buckets_[id % hts::kBucketCount].back().get();
    }
    // A model lets go of its reference.
    void drop(uint32_t id)
    {
        Hw::TextureInfo* r = find(id);
        ASSERT_NE(r, nullptr);
        releaseReference(*r);
    }

    void lock() override { ++depth_; }
    void unlock() override { --depth_; }
    Hw::TextureInfo* find(uint32_t id) override
    {
        EXPECT_GT(depth_, 0) << "registry used without its lock";
        for (auto& r : buckets_[id % hts::kBucketCount])
            if (r->id == id) return r.get();
        return nullptr;
    }
    void forEachInBucket(uint32_t bucket, void (*visit)(void*, Hw::TextureInfo&), void* context) override
    {
        EXPECT_GT(depth_, 0);
        std::vector<Hw::TextureInfo*> records;
        for (auto& r : buckets_[bucket]) records.push_back(r.get());
        for (Hw::TextureInfo* r : records) visit(context, *r);
    }
    void releaseReference(Hw::TextureInfo& r) override
    {
        --r.count;
        if (r.flags & 0x700000) ++released_;
        if (r.count < 1) {
            auto& b = buckets_[r.id % hts::kBucketCount];
            for (auto it = b.begin(); it != b.end(); ++it)
                if (it->get() == &r) {
                    graveyard_.push_back(std::move(*it));  // pointers stay valid for the test
                    b.erase(it);
                    break;
                }
        }
    }
    void revert(Hw::TextureInfo& r) override
    {
        reverted.push_back(r.id);
        highImage.erase(r.id);
    }
    uint32_t createdCount() override { return created_; }
    uint32_t releasedCount() override { return released_; }
    void resetCreatedCount() override { created_ = 0; }
    void resetReleasedCount() override { released_ = 0; }
    void releaseStaging() override { ++stagingReleases; }
    bool createStaging(uint32_t id, const void* data, uint32_t size) override
    {
        if (failStaging) return false;
        highImage[id] = std::string(static_cast<const char*>(data), size);
        if (Hw::TextureInfo* r = find(id)) ++r->count;
        return true;
    }

    std::map<uint32_t, std::string> highImage;
    std::vector<uint32_t> reverted;
    int stagingReleases = 0;
    bool failStaging = false;

private:
    std::vector<std::vector<std::unique_ptr<Hw::TextureInfo>>> buckets_;
    std::vector<std::unique_ptr<Hw::TextureInfo>> graveyard_;
    uint32_t created_ = 0;
    uint32_t released_ = 0;
    int depth_ = 0;
};

std::string fileName(uint32_t id)
{
    char name[32];
    EXPECT_TRUE(hts::formatFileName(name, sizeof name, id));
    return name;
}

std::string image(uint32_t id) { return "wtb image of " + std::to_string(id); }

class StreamerTest : public dvdtest::DvdTest {
protected:
    void SetUp() override
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE"));
        ASSERT_TRUE(g_GlobalHeap.create(std::size_t(16) << 20, &Hw::cHeapGlobal::GetInstance(), "GLOBAL"));
        ASSERT_TRUE(g_EnemyBgVHeap.create(std::size_t(16) << 20, &Hw::cHeapGlobal::GetInstance(), "ENEMY_BG_V"));
        ASSERT_TRUE(readHeap.create(std::size_t(4) << 20, &Hw::cHeapGlobal::GetInstance(), "READS"));
        reads.setFileAccess(ObjReadSystem::defaultFileAccess());
        ASSERT_TRUE(reads.initialize(&readHeap));
        hts::setDevice(&registry);
    }
    void TearDown() override
    {
        hts::finalize();
        hts::setDevice(nullptr);
        hts::setMaterialTableReader(nullptr);
        reads.finalize();
        dvdtest::DvdTest::TearDown();
        g_EnemyBgVHeap.destroy();
        readHeap.destroy();
        g_GlobalHeap.destroy();
        Hw::cHeapGlobal::GetInstance().destroy();
    }

    void putTextures(const std::vector<uint32_t>& ids)
    {
        for (uint32_t id : ids) dvdtest::putFile(root, fileName(id), image(id));
    }

    // One frame: the streamer's step in the loop, the reads at its end.
    void frame()
    {
        hts::update();
        Hw::Dvd::update();
        Hw::Dvd::waitForReaders();
        reads.update();
    }
    bool runUntil(const std::function<bool()>& done, int frames = 200)
    {
        for (int i = 0; i < frames && !done(); ++i) frame();
        return done();
    }
    // Scene start, then frames until the first scan has run.
    void startScanning()
    {
        ASSERT_TRUE(hts::initialize());
        hts::startScene();
        ASSERT_TRUE(runUntil([] { return hts::state() == hts::kScanning; }, 5));
        frame();
    }

    FakeRegistry registry;
    Hw::cHeapVariable readHeap;
    ObjReadSystem& reads = ObjReadSystem::instance();
};

TEST_F(StreamerTest, InitializeTakesItsMemoryFromGlobalOnceAndFinalizeGivesItBack)
{
    const size_t before = g_GlobalHeap.getUsedSize();
    ASSERT_TRUE(hts::initialize());
    EXPECT_GT(g_GlobalHeap.getUsedSize(), before);
    EXPECT_EQ(hts::state(), hts::kReset);
    EXPECT_FALSE(hts::initialize());
    hts::finalize();
    EXPECT_EQ(hts::state(), hts::kShutDown);
    EXPECT_EQ(g_GlobalHeap.getUsedSize(), before);
}

TEST_F(StreamerTest, InitializeFailsWithoutGlobalMemory)
{
    g_GlobalHeap.destroy();
    EXPECT_FALSE(hts::initialize());
    EXPECT_EQ(hts::state(), hts::kShutDown);
    ASSERT_TRUE(g_GlobalHeap.create(std::size_t(16) << 20, &Hw::cHeapGlobal::GetInstance(), "GLOBAL"));
}

TEST_F(StreamerTest, AStreamedTextureIsUpgradedAndKeptWhileTwoReferencesHoldIt)
{
    putTextures({0x1234});
    ASSERT_TRUE(start());
    registry.add(0x1234);
    startScanning();
    EXPECT_EQ(hts::busySlots(), 1u);
    ASSERT_TRUE(runUntil([&] { return registry.highImage.count(0x1234) != 0; }));
    EXPECT_EQ(registry.highImage[0x1234], image(0x1234));
    registry.lock();
    Hw::TextureInfo* r = registry.find(0x1234);
    registry.unlock();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags & 0x600000u, 0x400000u);
    EXPECT_EQ(r->count, 2);
    ASSERT_TRUE(runUntil([] { return hts::state() == hts::kIdle; }));

    for (int i = 0; i < 20; ++i) frame();
    EXPECT_TRUE(registry.reverted.empty()) << "two references keep the high-resolution version";
    EXPECT_TRUE(reads.isReadyByName(fileName(0x1234).c_str()));

    // The model lets go: the next releasing pass reverts it and drops the file.
    registry.lock();
    registry.drop(0x1234);
    registry.unlock();
    frame();
    EXPECT_EQ(hts::state(), hts::kReleasing);
    frame();
    EXPECT_EQ(registry.reverted, std::vector<uint32_t>{0x1234});
    EXPECT_EQ(hts::state(), hts::kIdle);
    ASSERT_TRUE(runUntil([&] { return reads.findRecordByName(fileName(0x1234).c_str()) == nullptr; }));
}

TEST_F(StreamerTest, AnAbsentFileIsMarkedOnceAndNeverLookedUpAgain)
{
    ASSERT_TRUE(start());
    Hw::TextureInfo* r = registry.add(0xABCD);
    startScanning();
    EXPECT_EQ(r->flags, 0x1000002u);
    EXPECT_EQ(hts::busySlots(), 0u);
    frame();
    EXPECT_EQ(hts::state(), hts::kIdle);

    // The file turns up in an archive bound later, and another texture is
    // registered: the marked one is not tried again.
    dvdtest::putArchive(root, "data020.cpk", {{fileName(0xABCD), image(0xABCD)}, {fileName(0x77), image(0x77)}});
    ASSERT_NE(Hw::Dvd::bindArchivePath(root.file("data020.cpk").c_str(), 1), nullptr);
    registry.add(0x77);
    ASSERT_TRUE(runUntil([&] { return registry.highImage.count(0x77) != 0; }));
    EXPECT_EQ(r->flags, 0x1000002u);
    EXPECT_EQ(registry.highImage.count(0xABCD), 0u);
    EXPECT_EQ(reads.findRecordByName(fileName(0xABCD).c_str()), nullptr);
}

TEST_F(StreamerTest, SeventyNewTexturesStartSixtyFourReadsThenTheOtherSix)
{
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 70; ++i) ids.push_back(0x10000 + i * 7);
    putTextures(ids);
    ASSERT_TRUE(start(96));
    for (uint32_t id : ids) registry.add(id);
    startScanning();

    auto pending = [&] {
        uint32_t n = 0;
        registry.lock();
        for (uint32_t id : ids)
            if (Hw::TextureInfo* r = registry.find(id); r && (r->flags & 0x200000)) ++n;
        registry.unlock();
        return n;
    };
    EXPECT_EQ(hts::busySlots(), 64u);
    EXPECT_EQ(pending(), 64u);
    EXPECT_FALSE(hts::isIdle());

    // The reads finish at the end of the frame; the next step turns them
    // into textures and starts the remaining six.
    ASSERT_TRUE(runUntil([&] { return hts::busySlots() != 64; }));
    EXPECT_EQ(hts::busySlots(), 6u);
    EXPECT_EQ(registry.highImage.size(), 64u);
    ASSERT_TRUE(runUntil([] { return hts::isStateIdle(); }));
    EXPECT_EQ(registry.highImage.size(), 70u);
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(hts::isIdle());
}

TEST_F(StreamerTest, ATextureReleasedWhileItsReadIsPendingDropsTheReadWhenItFinishes)
{
    putTextures({0x55});
    ASSERT_TRUE(start());
    registry.add(0x55);
    Hw::Dvd::pauseReaders(true);
    startScanning();
    ASSERT_EQ(hts::busySlots(), 1u);
    registry.lock();
    registry.drop(0x55);  // count 0: the record goes
    registry.unlock();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(hts::busySlots(), 1u) << "the read is kept until it finishes";
    Hw::Dvd::pauseReaders(false);
    const int before = registry.stagingReleases;
    ASSERT_TRUE(runUntil([] { return hts::busySlots() == 0; }));
    EXPECT_GT(registry.stagingReleases, before);
    EXPECT_TRUE(registry.highImage.empty());
    ASSERT_TRUE(runUntil([&] { return reads.findRecordByName(fileName(0x55).c_str()) == nullptr; }));
}

TEST_F(StreamerTest, FlaggedRecordsAreNeitherRequestedNorReleased)
{
    putTextures({1, 2, 3, 4});
    ASSERT_TRUE(start());
    registry.add(1, 1, Hw::kTextureInfoPrimary);
    registry.add(2, 1, Hw::kTextureInfoNoStream);
    registry.add(3, 1, Hw::kTextureInfoSecondary | Hw::kTextureInfoStreamed);  // may not be released
    registry.add(4, 1, Hw::kTextureInfoStreamed | Hw::kTextureInfoStreamPending);
    startScanning();
    EXPECT_EQ(hts::busySlots(), 0u);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(registry.reverted.empty());
    EXPECT_TRUE(registry.highImage.empty());
}

uint32_t gPairs[] = {1, 0x501, 2, 0x502, 99, 0x503, 5, 0x504};
uint32_t materials(const void*, const uint32_t** pairs)
{
    *pairs = gPairs;
    return 4;
}

TEST_F(StreamerTest, ModelsAddedBeforeTheSceneGetTargetedReadsFirst)
{
    putTextures({0x501, 0x502, 0x503, 0x504, 0x600});
    ASSERT_TRUE(start());
    for (uint32_t id : {0x501u, 0x502u, 0x503u, 0x504u}) registry.add(id);
    hts::setMaterialTableReader(&materials);
    ASSERT_TRUE(hts::initialize());
    int modelA = 0, modelB = 0;
    EXPECT_FALSE(hts::addModel(&modelA, 1, 0)) << "a low streaming bit keeps the model out";
    EXPECT_TRUE(hts::addModel(&modelA, 0, 0));  // kind 2 entries are not taken
    EXPECT_TRUE(hts::addId(0x600, 7));
    EXPECT_FALSE(hts::addId(0xFFFFFFFFu, 7));
    hts::startScene();
    frame();
    EXPECT_EQ(hts::state(), hts::kSettling);
    EXPECT_EQ(hts::countdown(), 3);
    EXPECT_EQ(hts::busySlots(), 2u);  // 0x501 and 0x504; 0x502 is kind 2, 0x503 kind 99
    const auto* work = reads.findRecordByName(fileName(0x501).c_str());
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->kind, uint32_t(ObjReadSystem::kTexture));
    EXPECT_EQ(work->readPriority, 0) << "targeted reads are of the normal texture kind";
    EXPECT_EQ(reads.findRecordByName(fileName(0x502).c_str()), nullptr);
    EXPECT_EQ(reads.findRecordByName(fileName(0x503).c_str()), nullptr);

    // Once the reads are in, three quiet frames, then the scan (which takes
    // the others).
    ASSERT_TRUE(runUntil([] { return hts::state() == hts::kScanning; }));
    EXPECT_EQ(registry.highImage.size(), 2u);
    ASSERT_TRUE(runUntil([] { return hts::isStateIdle(); }));
    EXPECT_EQ(registry.highImage.size(), 4u);
    const auto* scanned = reads.findRecordByName(fileName(0x503).c_str());
    ASSERT_NE(scanned, nullptr);
    EXPECT_EQ(scanned->readPriority, -1);

    // A model of kind 2 takes its kind 2 entries too.
    EXPECT_TRUE(hts::addModel(&modelB, 0, 2));
}

TEST_F(StreamerTest, EndSceneReleasesPendingReadsAndTheTexturesCanBeTriedAgain)
{
    putTextures({0x99});
    ASSERT_TRUE(start());
    Hw::TextureInfo* r = registry.add(0x99);
    Hw::Dvd::pauseReaders(true);
    startScanning();
    ASSERT_EQ(hts::busySlots(), 1u);
    hts::endScene();
    EXPECT_EQ(hts::state(), hts::kReset);
    EXPECT_EQ(hts::busySlots(), 0u);
    EXPECT_EQ(r->flags & Hw::kTextureInfoStreamPending, 0u);
    Hw::Dvd::pauseReaders(false);
    hts::startScene();
    ASSERT_TRUE(runUntil([&] { return registry.highImage.count(0x99) != 0; }));
}

TEST_F(StreamerTest, AnImageTheDeviceRefusesCountsAsMissing)
{
    putTextures({0x42});
    ASSERT_TRUE(start());
    Hw::TextureInfo* r = registry.add(0x42);
    registry.failStaging = true;
    startScanning();
    ASSERT_TRUE(runUntil([] { return hts::isStateIdle(); }));
    EXPECT_EQ(r->flags & 0x1600002u, 0x1000002u);
    ASSERT_TRUE(runUntil([&] { return reads.findRecordByName(fileName(0x42).c_str()) == nullptr; }));
}

TEST_F(StreamerTest, StatesOneAndZeroDoNothingAndTheCountdownStartsWork)
{
    ASSERT_TRUE(start());
    registry.add(0x31);
    frame();
    EXPECT_EQ(hts::state(), hts::kShutDown);
    ASSERT_TRUE(hts::initialize());
    frame();
    EXPECT_EQ(hts::state(), hts::kReset);
    hts::startWithCountdown(2);
    frame();
    EXPECT_EQ(hts::state(), hts::kSettling);
    frame();
    EXPECT_EQ(hts::state(), hts::kScanning);
    hts::startWithCountdownThree();
    EXPECT_EQ(hts::countdown(), 3);
}

}  // namespace
