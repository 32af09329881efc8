#pragma once
// What the actor framework tests share: the heaps the framework allocates
// from, a scene of its own (handle table, signals, behaviour and entity
// systems), actor classes whose set-up and release the tests watch, and a
// slot that records what it hears.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "animation/NodePool.h"
#include "behavior/BehaviorClassTable.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "behavior/Signal.h"
#include "model/ModelHooks.h"
#include "model/model_test_support.h"
#include "support/package_fixture.h"
#include "system/file/FilePackage.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace behaviortest {

// "GLOBAL", "SCENE" and "SIGNAL" under the global heap and the entity
// hooks, made once per program.
inline void ensureHeaps()
{
    static bool done = [] {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(32) << 20, &global, "GLOBAL");
        if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(64) << 20, &global, "SCENE");
        if (!g_SignalHeap.isCreated()) g_SignalHeap.create(std::size_t(1) << 20, &global, "SIGNAL");
        installEntityHooks();
        return true;
    }();
    (void)done;
}

// An actor whose set-up answer the test chooses and whose release, disable
// and clean-up it counts.
class TestBehavior : public Behavior {
public:
    static inline bool setupResult = true;
    static inline std::atomic<int> releases{0};
    static inline std::atomic<int> disables{0};
    static inline std::atomic<int> cleanups{0};
    static inline EntityHandle lastHandle;

    static Behavior* make(Hw::cHeap*) { return new TestBehavior; }
    static void resetCounts()
    {
        setupResult = true;
        releases = 0;
        disables = 0;
        cleanups = 0;
        lastHandle.reset();
    }

    bool setup() override
    {
        lastHandle = entity->getHandle();
        return setupResult;
    }
    void release() override
    {
        ++releases;
        Behavior::release();
    }
    void disable() override
    {
        ++disables;
        Behavior::disable();
    }
    void cleanup() override { ++cleanups; }
};

// A slot that calls a function with what it receives.
class FnSlot : public Slot {
public:
    std::function<void(uint32_t, SignalContext*)> onReceiveFn;
    int connects = 0, disconnects = 0, receives = 0;

protected:
    void onConnected() override { ++connects; }
    void onDisconnected() override { ++disconnects; }
    void onReceive(uint32_t id, SignalContext* context) override
    {
        ++receives;
        if (onReceiveFn) onReceiveFn(id, context);
    }
};

// Object data for every id but kMissingData, without a read system.
inline constexpr uint32_t kMissingData = 0x90FFFu;
inline bool fakeLoad(uint32_t objId, uint32_t, Hw::cFilePackage& out)
{
    out = Hw::cFilePackage();
    return objId != kMissingData;
}

// Ids of the tests: plain scene objects ("sc"), a listed and an unlisted
// "bm" object.
inline constexpr uint32_t kPlainId = 0x90010u;
inline constexpr uint32_t kCandidateId = 0xD0020u;
inline constexpr uint32_t kNonCandidateId = 0xD0026u;

// The common package of the scene tests: the dummy model every object
// without its own model is built from.
inline const Hw::cFilePackage* commonPackage()
{
    static const std::string bytes = [] {
        const std::vector<uint8_t> cube = qtxtools::writeWmb(qtxtools::makeCubeModel());
        return testsupport::packageString({{"dummy.wmb", std::string(cube.begin(), cube.end())}});
    }();
    static Hw::cFilePackage package;
    if (package.archive(0) == nullptr) package.setArchive(0, bytes.data(), bytes.size());
    return &package;
}

// A scene of the actor framework: the program's entity and behaviour
// systems over its handle table and signal manager, with the model-data
// cache and the common package the object set-up reads.
class EntityScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        if (!Hw::Device::isCreated()) ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        ASSERT_TRUE(cModelDataManager::initialize(64, modeltest::modelHeap()));
        savedHooks_ = modelHooks();
        ModelHooks hooks = savedHooks_;
        hooks.commonPackage = &commonPackage;
        setModelHooks(hooks);
        EntityHandleTable::instance().initialize();
        ASSERT_TRUE(createSignalManager());
        ASSERT_TRUE(initializeAnimationSystem(&g_GlobalHeap));
        ASSERT_TRUE(SceneBehaviorSystem::initialize());
        EntitySystem::setDataLoader(&fakeLoad);
        TestBehavior::resetCounts();
        BehaviorClassTable::installClass(kPlainId, &TestBehavior::make);
        BehaviorClassTable::installClass(kCandidateId, &TestBehavior::make);
        BehaviorClassTable::installClass(kNonCandidateId, &TestBehavior::make);
        ASSERT_TRUE(system_->initialize());
    }
    void TearDown() override
    {
        system_->finalize();
        SceneBehaviorSystem::finalize();
        BehaviorClassTable::removeClass(kPlainId);
        BehaviorClassTable::removeClass(kCandidateId);
        BehaviorClassTable::removeClass(kNonCandidateId);
        EntitySystem::setDataLoader(nullptr);
        finalizeAnimationSystem();
        destroySignalManager();
        setModelHooks(savedHooks_);
        cModelDataManager::finalize();
    }

    // Runs the release pass n times.
    void passes(int n)
    {
        for (int i = 0; i < n; ++i) system_->processReleases();
    }

    ModelHooks savedHooks_;
    BehaviorSystem& behaviors_ = *SceneBehaviorSystem::get();
    EntitySystem* system_ = &EntitySystem::instance();
};

}  // namespace behaviortest
