#include "system/objread/ObjReadSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "system/file/FilePackage.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadRelease.h"

namespace {

// A file layer under the test's control: files by lowered name, reads that
// take a set number of frames, cancels that take frames to settle, and a
// memory budget for buffers.
struct FakeFiles {
    struct Read {
        void* buffer;
        uint32_t size;
        std::string name;
        int framesLeft;
        bool cancelled;
    };
    std::map<std::string, std::string> files;
    std::map<uint32_t, Read> reads;
    uint32_t nextReadId = 1;
    int readFrames = 2;
    int cancelFrames = 2;
    size_t budget = SIZE_MAX;
    size_t used = 0;
    std::map<void*, size_t> blocks;
    int allocations = 0;
    int reads_started = 0;
    int cancels = 0;
    std::map<std::string, int> existsQueries;
    std::vector<int32_t> priorities;
    std::vector<std::string> registered;
    std::vector<std::string> events;

    static std::string lowered(const char* name)
    {
        std::string s(name);
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
};

FakeFiles* gFake = nullptr;

uint32_t fakeSize(const char* name)
{
    auto it = gFake->files.find(FakeFiles::lowered(name));
    return it == gFake->files.end() ? 0 : uint32_t(it->second.size());
}

bool fakeExists(const char* name)
{
    ++gFake->existsQueries[FakeFiles::lowered(name)];
    return fakeSize(name) != 0;
}

uint32_t fakeRead(void* buffer, uint32_t size, const char* name, int32_t priority)
{
    ++gFake->reads_started;
    gFake->priorities.push_back(priority);
    const uint32_t id = gFake->nextReadId++;
    gFake->reads[id] = {buffer, size, name, gFake->readFrames, false};
    return id;
}

bool fakeIsReading(uint32_t id)
{
    return gFake->reads.count(id) != 0;
}

void fakeCancel(uint32_t id)
{
    auto it = gFake->reads.find(id);
    if (it == gFake->reads.end()) return;
    ++gFake->cancels;
    it->second.cancelled = true;
    it->second.framesLeft = gFake->cancelFrames;
}

void fakeUpdate()
{
    for (auto it = gFake->reads.begin(); it != gFake->reads.end();) {
        FakeFiles::Read& r = it->second;
        if (--r.framesLeft > 0) {
            ++it;
            continue;
        }
        if (!r.cancelled) {
            const std::string& content = gFake->files[FakeFiles::lowered(r.name.c_str())];
            std::memcpy(r.buffer, content.data(), std::min<size_t>(r.size, content.size()));
        }
        it = gFake->reads.erase(it);
    }
}

void* fakeAllocate(Hw::cHeap*, uint32_t size, uint32_t alignment, bool)
{
    if (gFake->used + size > gFake->budget) return nullptr;
    void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    gFake->used += size;
    gFake->blocks[p] = size;
    ++gFake->allocations;
    return p;
}

void fakeRelease(void* p)
{
    for (const auto& [id, read] : gFake->reads)
        if (read.buffer == p) gFake->events.push_back("released while reading");
    gFake->used -= gFake->blocks.at(p);
    gFake->blocks.erase(p);
    std::free(p);
}

void fakeRegister(const void*, uint32_t, const char* name)
{
    gFake->registered.push_back(name);
}

void fakeUnregister(const void*)
{
    gFake->events.push_back("unregister");
}

struct RecordingListener : FileRead::Listener {
    std::vector<std::string> calls;
    std::vector<FileRead::Info> infos;
    void onLoaded(const FileRead::Info& i) override
    {
        calls.push_back("loaded");
        infos.push_back(i);
    }
    void onUnloaded(const FileRead::Info& i) override
    {
        calls.push_back("unloaded");
        infos.push_back(i);
    }
    void onRemoved(const FileRead::Info& i) override
    {
        calls.push_back("removed");
        infos.push_back(i);
    }
};

Hw::cHeap* heapA()
{
    static int token;
    return reinterpret_cast<Hw::cHeap*>(&token);
}

Hw::cHeap* heapB()
{
    static int token;
    return reinterpret_cast<Hw::cHeap*>(&token);
}

// Object data of ids 0x2xxxx lives at "em\emXXXX.dat" / ".dtt".
bool testName(char* buffer, uint32_t size, uint32_t objId, uint32_t which)
{
    if ((objId >> 16) != 2) return false;
    std::snprintf(buffer, size, "em\\em%04x.%s", objId & 0xFFFF, which ? "dtt" : "dat");
    return true;
}

std::vector<std::string>* gServiceCalls = nullptr;

void soundIn(const Hw::cFilePackage&, uint32_t id) { gServiceCalls->push_back("sound+" + std::to_string(id)); }
void effectsIn(const Hw::cFilePackage&, uint32_t id) { gServiceCalls->push_back("effects+" + std::to_string(id)); }
void soundOut(const Hw::cFilePackage&, uint32_t id) { gServiceCalls->push_back("sound-" + std::to_string(id)); }
void effectsOut(const Hw::cFilePackage&, uint32_t id) { gServiceCalls->push_back("effects-" + std::to_string(id)); }
void probesIn(const Hw::cFilePackage&, uint32_t id) { gServiceCalls->push_back("probes+" + std::to_string(id)); }
void probesOut(uint32_t id) { gServiceCalls->push_back("probes-" + std::to_string(id)); }
void physicsIn(const FileRead::Info& i) { gServiceCalls->push_back(std::string("physics+") + i.name); }
void physicsOut(const FileRead::Info& i) { gServiceCalls->push_back(std::string("physics-") + i.name); }

// The pools of the system live on a heap of their own under the global heap.
struct PoolHeap {
    PoolHeap()
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
        heap.create(std::size_t(4) << 20, &Hw::cHeapGlobal::GetInstance(), "OBJREAD TEST");
    }
    ~PoolHeap()
    {
        heap.destroy();
        Hw::cHeapGlobal::GetInstance().destroy();
    }
    Hw::cHeapVariable heap;
};

class ObjReadSystemTest : public ::testing::Test {
protected:
    PoolHeap pools;
    ObjReadSystem& sys = ObjReadSystem::instance();
    FakeFiles fake;
    std::vector<std::string> serviceCalls;
    RecordingListener listener;  // outlives the system's records

    void SetUp() override
    {
        gFake = &fake;
        gServiceCalls = &serviceCalls;
        ObjReadSystem::FileAccess a{};
        a.getFileSize = fakeSize;
        a.fileExists = fakeExists;
        a.readFileIntoAsync = fakeRead;
        a.isReading = fakeIsReading;
        a.cancelRead = fakeCancel;
        a.update = fakeUpdate;
        a.allocate = fakeAllocate;
        a.release = fakeRelease;
        a.registerPackage = fakeRegister;
        a.unregisterPackage = fakeUnregister;
        sys.setFileAccess(a);
        ObjReadSystem::Services s{};
        s.buildObjDataFileName = testName;
        s.registerObjSound = soundIn;
        s.registerObjEffects = effectsIn;
        s.unregisterObjSound = soundOut;
        s.unregisterObjEffects = effectsOut;
        s.registerObjLightProbes = probesIn;
        s.unregisterObjLightProbes = probesOut;
        s.publishDatPackage = physicsIn;
        s.withdrawDatPackage = physicsOut;
        s.getObjDataHeap = [](ObjDataHeap* out, uint32_t, uint32_t) { out->heap = heapA(); };
        sys.setServices(s);
        ASSERT_TRUE(sys.initialize(&pools.heap));
        ASSERT_TRUE(sys.createWorkHeap(&pools.heap));
    }
    void TearDown() override
    {
        sys.destroyWorkHeap();
        sys.finalize();
        EXPECT_TRUE(fake.blocks.empty()) << "every buffer is freed";
        sys.setFileAccess(ObjReadSystem::defaultFileAccess());
        sys.setServices({});
        gFake = nullptr;
    }
    // One frame: the file layer's update, then the system's.
    void frame(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            fakeUpdate();
            sys.update();
        }
    }
    uint32_t state(uint32_t id) const
    {
        const auto* r = sys.findRecord(id);
        return r ? r->state : 0xFFu;
    }
};

}  // namespace

TEST_F(ObjReadSystemTest, NamesDifferingInCaseShareOneRecordUntilTheLastRelease)
{
    fake.files["core\\core.dat"] = "DAT-core-bytes";
    const uint32_t a = sys.request(ObjReadSystem::kCorePackage, "Core\\Core.dat", heapA(), 0, &listener);
    const uint32_t b = sys.request(ObjReadSystem::kCorePackage, "core\\CORE.DAT", heapB(), 1, nullptr);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(sys.findRecord(a)->refCount, 2);
    EXPECT_EQ(sys.findRecord(a)->heap, heapA());  // kept as first requested
    EXPECT_FALSE(sys.isLoaded(a));
    frame(3);
    ASSERT_TRUE(sys.isReady(a));
    EXPECT_EQ(std::string(static_cast<const char*>(sys.getData(a)), 14), "DAT-core-bytes");
    EXPECT_EQ(sys.getDataByName("CORE\\core.dat"), sys.getData(a));
    EXPECT_EQ(fake.registered, (std::vector<std::string>{"core\\core.dat"}));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded"}));
    EXPECT_STREQ(listener.infos[0].name, "core\\core.dat");
    EXPECT_EQ(listener.infos[0].kind, 1u);
    EXPECT_EQ(serviceCalls, (std::vector<std::string>{"physics+core\\core.dat"}));

    sys.release(a);
    frame(2);
    EXPECT_TRUE(sys.isReady(a));
    sys.releaseByName("CORE\\CORE.DAT");
    frame();  // discarded: withdrawn and freed
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "unloaded"}));
    EXPECT_TRUE(fake.blocks.empty());
    EXPECT_EQ(sys.findRecord(a), nullptr);
    EXPECT_TRUE(sys.isLoaded(a));  // unknown ids count as loaded
    EXPECT_EQ(sys.recordCount(), 1u);
    frame();  // removed
    EXPECT_EQ(sys.recordCount(), 0u);
    EXPECT_EQ(listener.calls.back(), "removed");
    EXPECT_EQ(listener.infos.back().data, nullptr);
    EXPECT_EQ(fake.events, (std::vector<std::string>{"unregister"}));
}

TEST_F(ObjReadSystemTest, ARequestDuringTheDiscardGetsANewRecord)
{
    fake.files["a.bin"] = "x";
    const uint32_t id = sys.request(ObjReadSystem::kEventFile, "a.bin", heapA(), 0, &listener);
    frame(3);
    sys.release(id);
    frame();  // discarded, not yet removed
    const uint32_t again = sys.request(ObjReadSystem::kEventFile, "a.bin", heapA(), 0, nullptr);
    EXPECT_NE(again, id);
    EXPECT_EQ(sys.recordCount(), 2u);
    frame();
    EXPECT_EQ(listener.calls.back(), "removed");
    EXPECT_EQ(sys.recordCount(), 1u);
    frame(3);
    EXPECT_TRUE(sys.isReady(again));
    sys.release(again);
}

TEST_F(ObjReadSystemTest, NameLengthsAndKinds)
{
    const std::string exact(32, 'n');
    const std::string tooLong(33, 'n');
    fake.files[exact] = "1";
    EXPECT_EQ(sys.request(ObjReadSystem::kEventFile, tooLong.c_str(), heapA(), 0, nullptr), 0u);
    EXPECT_EQ(sys.request(ObjReadSystem::kEventFile, "", heapA(), 0, nullptr), 0u);
    EXPECT_EQ(sys.request(ObjReadSystem::kEventFile, nullptr, heapA(), 0, nullptr), 0u);
    const uint32_t id = sys.request(ObjReadSystem::kTextureNormal, exact.c_str(), heapA(), 0, &listener);
    ASSERT_NE(id, 0u);
    frame(3);
    ASSERT_TRUE(sys.isReady(id));
    EXPECT_EQ(listener.infos[0].kind, 7u);  // stored as kind 7, read at priority 0
    EXPECT_EQ(std::strlen(listener.infos[0].name), 32u);
    EXPECT_EQ(fake.priorities.back(), 0);
    EXPECT_TRUE(fake.registered.empty());  // not a package kind
    fake.files["ui.dat"] = "u";
    fake.files["tex.wtb"] = "t";
    const uint32_t ui = sys.request(ObjReadSystem::kInterfacePackage, "ui.dat", heapA(), 0, nullptr);
    const uint32_t tex = sys.request(ObjReadSystem::kTexture, "tex.wtb", heapA(), 0, nullptr);
    frame();
    ASSERT_EQ(fake.priorities.size(), 3u);
    EXPECT_EQ(fake.priorities[1], 1);
    EXPECT_EQ(fake.priorities[2], -1);
    for (uint32_t r : {id, ui, tex}) sys.release(r);
}

TEST_F(ObjReadSystemTest, MissingFileIsLoadedWithoutData)
{
    const uint32_t id = sys.request(ObjReadSystem::kEventFile, "nothing.evn", heapA(), 0, nullptr);
    frame();
    EXPECT_EQ(state(id), uint32_t(ObjReadSystem::kMissing));
    EXPECT_TRUE(sys.isLoaded(id));
    EXPECT_FALSE(sys.isReady(id));
    EXPECT_EQ(sys.getData(id), nullptr);
    EXPECT_EQ(fake.allocations, 0);
    sys.release(id);
    frame(2);
    EXPECT_EQ(sys.recordCount(), 0u);
}

TEST_F(ObjReadSystemTest, ReleaseDuringAReadCancelsIt)
{
    fake.files["big.dat"] = std::string(100, 'b');
    fake.readFrames = 10;
    const uint32_t id = sys.request(ObjReadSystem::kPhasePackage, "big.dat", heapA(), 0, &listener);
    frame();
    EXPECT_EQ(state(id), uint32_t(ObjReadSystem::kReading));
    sys.release(id);
    frame();
    EXPECT_EQ(fake.cancels, 1);
    EXPECT_EQ(state(id), uint32_t(ObjReadSystem::kWaitCancel));
    frame(3);
    EXPECT_EQ(sys.findRecord(id), nullptr);  // discarded once the cancel settled
    EXPECT_TRUE(fake.blocks.empty());
    frame();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"removed"}));  // never published
    EXPECT_TRUE(fake.registered.empty());
}

TEST_F(ObjReadSystemTest, RequestBeforeTheCancelSettlesRestartsWithoutASecondAllocation)
{
    fake.files["big.dat"] = std::string(100, 'b');
    fake.readFrames = 10;
    fake.cancelFrames = 3;
    const uint32_t id = sys.request(ObjReadSystem::kPhasePackage, "big.dat", heapA(), 0, nullptr);
    frame();
    sys.release(id);
    frame();
    ASSERT_EQ(state(id), uint32_t(ObjReadSystem::kWaitCancel));
    EXPECT_EQ(sys.request(ObjReadSystem::kPhasePackage, "big.dat", heapA(), 0, nullptr), id);
    frame(3);
    EXPECT_EQ(state(id), uint32_t(ObjReadSystem::kReading));
    EXPECT_EQ(fake.reads_started, 2);
    frame(10);
    EXPECT_TRUE(sys.isReady(id));
    EXPECT_EQ(fake.allocations, 1);
    sys.release(id);
}

TEST_F(ObjReadSystemTest, CountsHoldsAndUnknownIds)
{
    fake.files["f.dat"] = "f";
    const uint32_t id = sys.request(ObjReadSystem::kPhasePackage, "f.dat", heapA(), 0, nullptr);
    sys.release(id);
    sys.release(id);  // below zero changes nothing
    EXPECT_EQ(sys.findRecord(id)->refCount, 0);
    sys.hold(id);  // a hold alone keeps the record
    frame(3);
    EXPECT_TRUE(sys.isReady(id));
    sys.unhold(id);
    sys.unhold(id);
    EXPECT_EQ(sys.findRecord(id)->holdCount, 0);
    frame();
    EXPECT_EQ(sys.findRecord(id), nullptr);

    for (uint32_t bad : {0u, 99999u}) {
        EXPECT_TRUE(sys.isLoaded(bad));
        EXPECT_FALSE(sys.isReady(bad));
        EXPECT_FALSE(sys.isWaitingForMemory(bad));
        EXPECT_EQ(sys.getData(bad), nullptr);
        EXPECT_FALSE(sys.addRef(bad));
        sys.release(bad);
        sys.hold(bad);
    }
    EXPECT_TRUE(sys.isLoadedByName("none"));
    EXPECT_EQ(sys.heapByName("none"), nullptr);
}

TEST_F(ObjReadSystemTest, FullPoolRefusesButUsesUpAnId)
{
    for (uint32_t i = 0; i < ObjReadSystem::kCapacity; ++i)
        ASSERT_NE(sys.request(ObjReadSystem::kEventFile, ("f" + std::to_string(i)).c_str(), heapA(), 0, nullptr), 0u);
    const uint32_t last = sys.lastId();
    EXPECT_EQ(sys.request(ObjReadSystem::kEventFile, "one more", heapA(), 0, nullptr), 0u);
    EXPECT_EQ(sys.lastId(), last + 1);
    // An existing name is still found.
    EXPECT_NE(sys.request(ObjReadSystem::kEventFile, "f7", heapA(), 0, nullptr), 0u);
}

TEST_F(ObjReadSystemTest, FailedAllocationWaitsAndRetriesEvery60Steps)
{
    fake.files["f.dat"] = std::string(50, 'f');
    fake.budget = 10;
    const uint32_t id = sys.request(ObjReadSystem::kPhasePackage, "f.dat", heapA(), 0, nullptr);
    frame();
    EXPECT_TRUE(sys.isWaitingForMemory(id));
    fake.budget = SIZE_MAX;
    frame(60);
    EXPECT_EQ(fake.allocations, 0);
    frame();
    EXPECT_EQ(fake.allocations, 1);
    EXPECT_FALSE(sys.isWaitingForMemory(id));
    sys.release(id);
}

TEST_F(ObjReadSystemTest, EvictionUnderPressureStartsAfter90FramesThenEvery30)
{
    fake.files["em\\em0001.dat"] = std::string(40, 'a');
    fake.files["em\\em0002.dat"] = std::string(40, 'c');
    fake.files["big.dat"] = std::string(200, 'b');
    fake.budget = 100;
    const uint32_t a = sys.request(ObjReadSystem::kObjectData, "em\\em0001.dat", heapA(), 0, nullptr);
    const uint32_t c = sys.request(ObjReadSystem::kObjectData, "em\\em0002.dat", heapA(), 0, nullptr);
    frame(5);
    ASSERT_TRUE(sys.isReady(a));
    ASSERT_TRUE(sys.isReady(c));
    EXPECT_GT(sys.findRecord(a)->idleFrames, 0);
    sys.setUrgent(1);
    const uint32_t big = sys.request(ObjReadSystem::kPhasePackage, "big.dat", heapA(), 0, nullptr);
    frame(89);
    EXPECT_TRUE(sys.isWaitingForMemory(big));
    EXPECT_EQ(sys.pressureFrames(), 89);
    EXPECT_FALSE(sys.findRecord(a)->flags & ObjReadSystem::kFlagEvict);
    frame();  // the 90th frame of waiting marks the longest idle record
    const bool aFirst = sys.findRecord(a)->flags & ObjReadSystem::kFlagEvict;
    const uint32_t first = aFirst ? a : c;
    const uint32_t second = aFirst ? c : a;
    EXPECT_TRUE(sys.findRecord(first)->flags & ObjReadSystem::kFlagEvict);
    EXPECT_EQ(sys.pressureFrames(), 60);
    frame();  // the victim's buffer goes; it waits in state 1 with its counts
    EXPECT_EQ(state(first), uint32_t(ObjReadSystem::kAllocate));
    EXPECT_EQ(sys.findRecord(first)->refCount, 1);
    EXPECT_EQ(fake.used, 40u);
    frame(28);
    EXPECT_FALSE(sys.findRecord(second)->flags & ObjReadSystem::kFlagEvict);
    frame();  // 30 frames after the first
    EXPECT_TRUE(sys.findRecord(second)->flags & ObjReadSystem::kFlagEvict);
    // Holding the victim clears its mark at the next update.
    sys.hold(second);
    frame();
    EXPECT_FALSE(sys.findRecord(second)->flags & ObjReadSystem::kFlagEvict);
    EXPECT_TRUE(sys.isReady(second));
    // Urgent mode off: every mark goes and the evicted file is read again.
    sys.clearUrgent(1);
    sys.release(big);
    frame(4);
    EXPECT_EQ(sys.pressureFrames(), 0);
    EXPECT_TRUE(sys.isReady(first));
    sys.unhold(second);
    sys.release(a);
    sys.release(c);
}

TEST_F(ObjReadSystemTest, ObjectDataWithoutDttIsCompleteAfterTheDatAndLooksTheDttUpOnce)
{
    fake.files["em\\em0010.dat"] = "DAT0";
    ASSERT_TRUE(requestObjData(0x20010));
    EXPECT_FALSE(isObjDataUnrequested(0x20010));
    EXPECT_FALSE(isObjDataReady(0x20010));
    EXPECT_FALSE(isObjDataLoaded(0x20010));
    frame(3);
    EXPECT_TRUE(isObjDataLoaded(0x20010));
    EXPECT_TRUE(isObjDataReady(0x20010));
    ASSERT_TRUE(requestObjData(0x20010));
    EXPECT_EQ(fake.existsQueries["em\\em0010.dtt"], 1);
    EXPECT_EQ(getObjDataRefCount(0x20010, 0), 2);
    EXPECT_EQ(getObjDataRefCount(0x20010, 1), 0);
    // The listener (the Work, which hands the pair on) hears first, then physics.
    EXPECT_EQ(serviceCalls, (std::vector<std::string>{"sound+131088", "effects+131088", "probes+131088",
                                                      "physics+em\\em0010.dat"}));
    const ObjReadSystem::Work* work = sys.findWork(0x20010);
    ASSERT_NE(work, nullptr);
    const void* dat = work->archive(0);
    EXPECT_EQ(findObjIdByAddress(static_cast<const char*>(dat) + 3), 0x20010u);
    EXPECT_EQ(findObjIdByAddress(static_cast<const char*>(dat) + 4), 0xFFFFFFFFu);
    releaseObjData(0x20010);
    releaseObjData(0x20010);
    frame();
    EXPECT_EQ(serviceCalls.size(), 8u);
    EXPECT_EQ(serviceCalls[4], "physics-em\\em0010.dat");
    EXPECT_EQ(serviceCalls[5], "sound-131088");
    EXPECT_EQ(serviceCalls[6], "effects-131088");
    EXPECT_EQ(serviceCalls[7], "probes-131088");
    frame();  // the request is removed and the Work goes with it
    EXPECT_TRUE(isObjDataUnrequested(0x20010));
    EXPECT_EQ(sys.workCount(), 0u);
}

TEST_F(ObjReadSystemTest, ObjectDataWithDttWaitsForBothHalves)
{
    fake.files["em\\em0020.dat"] = "DAT0";
    fake.files["em\\em0020.dtt"] = std::string(64, 't');
    ASSERT_TRUE(requestObjData(0x20020));
    frame();
    const ObjReadSystem::Work* work = sys.findWork(0x20020);
    ASSERT_NE(work, nullptr);
    // Hold the .dtt read back while the .dat completes.
    fake.reads.rbegin()->second.framesLeft = 20;
    frame(2);
    EXPECT_TRUE(work->flags & ObjReadSystem::Work::kDatLoaded);
    EXPECT_FALSE(isObjDataReady(0x20020));
    EXPECT_FALSE(isObjDataLoaded(0x20020));
    Hw::cFilePackage package;
    EXPECT_FALSE(getObjData(package, 0x20020));
    EXPECT_TRUE(serviceCalls.size() == 1u);  // physics only: the pair is not complete
    frame(20);
    EXPECT_TRUE(isObjDataReady(0x20020));
    EXPECT_EQ(getObjDataRefCount(0x20020, 1), 1);
    holdObjData(0x20020);
    EXPECT_EQ(sys.findRecord(work->dttRequestId)->holdCount, 1);
    unholdObjData(0x20020);
    releaseObjData(0x20020);
    frame(2);
    EXPECT_EQ(sys.workCount(), 0u);
    // Without a Work the package is emptied.
    EXPECT_FALSE(getObjData(package, 0x20020));
    EXPECT_EQ(package.archive(0), nullptr);
}

TEST_F(ObjReadSystemTest, WorkFailures)
{
    // No name: the Work exists but nothing is requested.
    EXPECT_TRUE(requestObjData(0x30001));
    EXPECT_EQ(sys.recordCount(), 0u);
    // The .dtt cannot be had (no heap for it): the .dat request is given back.
    fake.files["em\\em0030.dat"] = "d";
    fake.files["em\\em0030.dtt"] = "t";
    ObjReadSystem::Services s = sys.services();
    s.getObjDataHeap = [](ObjDataHeap* out, uint32_t, uint32_t which) {
        out->heap = which == 0 ? heapA() : nullptr;
    };
    sys.setServices(s);
    EXPECT_TRUE(requestObjData(0x20030));
    const ObjReadSystem::Work* work = sys.findWork(0x20030);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->datRequestId, 0u);
    EXPECT_EQ(sys.findRecordByName("em\\em0030.dat")->refCount, 0);
    frame(2);
    EXPECT_EQ(sys.recordCount(), 0u);
    EXPECT_NE(sys.findWork(0x20030), nullptr);  // kept for the next request
    // A full Work heap refuses.
    const uint32_t have = sys.workCount();
    for (uint32_t i = have; i < ObjReadSystem::kWorkCapacity; ++i) ASSERT_TRUE(requestObjData(0x50000 + i));
    EXPECT_FALSE(requestObjData(0x5FFFF));
}

TEST_F(ObjReadSystemTest, UnloadHeapFreesAtOnceAndRemovesAtTheNextUpdate)
{
    fake.files["p.dat"] = "p";
    fake.files["q.dat"] = "q";
    const uint32_t p = sys.request(ObjReadSystem::kPhasePackage, "p.dat", heapA(), 0, &listener);
    const uint32_t q = sys.request(ObjReadSystem::kPhasePackage, "q.dat", heapB(), 0, nullptr);
    frame(3);
    sys.hold(p);
    EXPECT_TRUE(sys.isHeapSettled(heapA()));
    sys.unloadHeap(heapA());
    EXPECT_EQ(fake.used, 1u);  // only q's buffer remains
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded", "unloaded"}));
    frame();
    EXPECT_EQ(listener.calls.back(), "removed");
    EXPECT_TRUE(sys.isReady(q));
    sys.release(q);
}

TEST_F(ObjReadSystemTest, RequestAndWaitDrivesTheLoading)
{
    fake.files["sync.dat"] = "sync!";
    void* data = sys.requestAndWait(ObjReadSystem::kEventFile, "sync.dat", heapA(), 0, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), 5), "sync!");
    EXPECT_EQ(sys.requestAndWait(ObjReadSystem::kEventFile, "absent.dat", heapA(), 0, nullptr), nullptr);
    fake.budget = 0;
    EXPECT_EQ(sys.requestAndWait(ObjReadSystem::kEventFile, "nomem.dat", heapA(), 0, nullptr), nullptr);
    sys.releaseByName("sync.dat");
    sys.releaseByName("absent.dat");
    sys.releaseByName("nomem.dat");
}

TEST_F(ObjReadSystemTest, RequestObjDataSyncWaitsForThePair)
{
    fake.files["em\\em0040.dat"] = "d";
    fake.files["em\\em0040.dtt"] = "t";
    fake.readFrames = 5;
    ASSERT_TRUE(sys.requestObjDataSync(0x20040));
    EXPECT_TRUE(isObjDataReady(0x20040));
    releaseObjData(0x20040);
}

TEST(ObjReadSystemDefaults, ObjectDataGoesToTheCoreFileHeaps)
{
    ObjDataHeap dat;
    ObjDataHeap dtt;
    dtt.flags = 7;
    ObjReadSystem::defaultObjDataHeap(&dat, 0x20010, 0);
    ObjReadSystem::defaultObjDataHeap(&dtt, 0x20010, 1);
    EXPECT_EQ(dat.heap, static_cast<Hw::cHeap*>(&g_CoreFileHeap));
    EXPECT_EQ(dtt.heap, static_cast<Hw::cHeap*>(&g_CoreVHeap));
    EXPECT_EQ(dtt.flags, 0u);
}

// The layers above let go of what they made from a buffer (cached models,
// texture sets) before the buffer is freed.
namespace {
struct ReleaseSeen {
    const void* address = nullptr;
    uint32_t size = 0;
    bool bufferStillHeld = false;
    int calls = 0;
};
ReleaseSeen gReleaseSeen[2];
template <int Slot>
void recordRelease(const void* address, uint32_t size)
{
    ReleaseSeen& seen = gReleaseSeen[Slot];
    seen = {address, size, gFake && gFake->blocks.count(const_cast<void*>(address)) != 0, seen.calls + 1};
}
}  // namespace

TEST_F(ObjReadSystemTest, FreeingABufferRunsTheReleaseHooksFirst)
{
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kModels, &recordRelease<0>);
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kTextures, &recordRelease<1>);
    gReleaseSeen[0] = gReleaseSeen[1] = {};
    fake.files["m.dat"] = "model";
    const uint32_t id = sys.request(ObjReadSystem::kPhasePackage, "m.dat", heapA(), 0, nullptr);
    frame(3);
    ASSERT_TRUE(sys.isReady(id));
    const void* buffer = sys.getData(id);
    sys.release(id);
    frame(2);
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kModels, nullptr);
    Hw::ObjReadRelease::install(Hw::ObjReadRelease::kTextures, nullptr);
    for (const ReleaseSeen& seen : gReleaseSeen) {
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.address, buffer);
        EXPECT_EQ(seen.size, 5u);
        EXPECT_TRUE(seen.bufferStillHeld);
    }
    EXPECT_EQ(fake.used, 0u);
}

TEST_F(ObjReadSystemTest, ObjectDataFailsWhenItsFileIsMissingOrItHasNoRequest)
{
    EXPECT_FALSE(hasObjDataFailed(0x20010));  // no Work
    fake.files["em\\em0010.dat"] = "DAT0";
    ASSERT_TRUE(requestObjData(0x20010));
    ASSERT_TRUE(requestObjData(0x20060));  // no such file
    EXPECT_FALSE(hasObjDataFailed(0x20010));
    EXPECT_FALSE(hasObjDataFailed(0x20060));  // not known before the read
    frame(3);
    EXPECT_FALSE(hasObjDataFailed(0x20010));
    EXPECT_TRUE(hasObjDataFailed(0x20060));
    EXPECT_TRUE(isObjDataLoaded(0x20060));
    // A Work whose request could not be made (no name) has failed too.
    ASSERT_TRUE(requestObjData(0x30001));
    EXPECT_TRUE(hasObjDataFailed(0x30001));
    releaseObjData(0x20010);
    releaseObjData(0x20060);
    frame(2);
}

// Finalising while a read is still in flight cancels it and lets the file
// layer retire it before the buffer is freed: the reader never writes into
// freed memory.
TEST_F(ObjReadSystemTest, FinalizeSettlesAReadInFlightBeforeFreeingItsBuffer)
{
    fake.files["slow.bin"] = "abcdef";
    fake.readFrames = 50;
    const uint32_t id = sys.request(ObjReadSystem::kCorePackage, "slow.bin", heapA(), 0, &listener);
    ASSERT_NE(id, 0u);
    frame(2);
    ASSERT_EQ(fake.reads.size(), 1u) << "the read is in flight";
    sys.destroyWorkHeap();
    sys.finalize();
    EXPECT_EQ(fake.cancels, 1);
    EXPECT_TRUE(fake.reads.empty());
    EXPECT_TRUE(fake.blocks.empty());
    EXPECT_EQ(std::count(fake.events.begin(), fake.events.end(), "released while reading"), 0);
    ASSERT_TRUE(sys.initialize(&pools.heap));  // for the fixture's tear-down
    ASSERT_TRUE(sys.createWorkHeap(&pools.heap));
}
