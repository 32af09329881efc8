#pragma once
// Helpers of the physics tests: the physics heaps, a stand-in entity table
// behind the owner hooks, and small kit objects with records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "platform/physics/PhysicsKit.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace phystest {

// "HAVOK", "HAVOKUD", "HAVOKSMALL" and "GLOBAL" under a global heap, created once per program.
inline void ensureHeaps()
{
    static bool done = [] {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        if (!g_HavokHeap.isCreated()) g_HavokHeap.create(std::size_t(20) << 20, &global, "HAVOK");
        if (!g_HavokUdHeap.isCreated()) g_HavokUdHeap.create(314572, &global, "HAVOKUD");
        if (!g_HavokSmallHeap.isCreated()) g_HavokSmallHeap.create(std::size_t(8) << 20, &global, "HAVOKSMALL");
        if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(4) << 20, &global, "SCENE");
        if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(64) << 20, &global, "GLOBAL");
        if (!g_ThreadWorkHeap[0].isCreated()) g_ThreadWorkHeap[0].create(102400, &global, "THREADWORK");
        return true;
    }();
    (void)done;
}

// Entities as slots with generations: a handle is (generation << 16) | slot
// + 1, so it goes stale when its slot is destroyed.
struct FakeEntity {
    uint32_t generation = 1;
    bool alive = false;
    int behavior = 0;  // stands for the entity's Behavior
    int obj = 0;       // stands for its cObj
    uint32_t objId = 0;
    uint32_t secondId = 0xFFFFFFFFu;
};

class FakeEntities {
public:
    explicit FakeEntities(uint32_t slots = 64) : slots_(slots)
    {
        instance() = this;
        PhysicsOwner::Services s;
        s.entityFromHandle = [](uint32_t h) -> Entity* {
            auto& slots = instance()->slots_;
            uint32_t slot = (h & 0xffff) - 1;
            if (slot >= slots.size() || !slots[slot].alive || slots[slot].generation != (h >> 16)) return nullptr;
            return reinterpret_cast<Entity*>(&slots[slot]);
        };
        s.handleOfEntity = [](const Entity* e) -> uint32_t {
            auto* f = reinterpret_cast<const FakeEntity*>(e);
            return (f->generation << 16) | static_cast<uint32_t>(f - instance()->slots_.data() + 1);
        };
        s.behaviorOfEntity = [](Entity* e) { return reinterpret_cast<Behavior*>(&reinterpret_cast<FakeEntity*>(e)->behavior); };
        s.objOfEntity = [](Entity* e) { return reinterpret_cast<cObj*>(&reinterpret_cast<FakeEntity*>(e)->obj); };
        s.objIdOfEntity = [](Entity* e) { return reinterpret_cast<FakeEntity*>(e)->objId; };
        s.secondIdOfEntity = [](Entity* e) { return reinterpret_cast<FakeEntity*>(e)->secondId; };
        PhysicsOwner::setServices(s);
    }
    ~FakeEntities()
    {
        PhysicsOwner::setServices({});
        instance() = nullptr;
    }
    Entity* spawn(uint32_t objId = 0, uint32_t secondId = 0xFFFFFFFFu)
    {
        for (auto& s : slots_)
            if (!s.alive) {
                s.alive = true;
                s.objId = objId;
                s.secondId = secondId;
                return reinterpret_cast<Entity*>(&s);
            }
        return nullptr;
    }
    void destroy(Entity* e)
    {
        auto* f = reinterpret_cast<FakeEntity*>(e);
        f->alive = false;
        ++f->generation;
    }
    static Behavior* behaviorOf(Entity* e) { return reinterpret_cast<Behavior*>(&reinterpret_cast<FakeEntity*>(e)->behavior); }

private:
    static FakeEntities*& instance()
    {
        static FakeEntities* p = nullptr;
        return p;
    }
    std::vector<FakeEntity> slots_;
};

// The user-data listeners for the length of a test.
class ListenerScope {
public:
    ListenerScope() { EXPECT_TRUE(UserData::createListeners()); }
    ~ListenerScope() { UserData::destroyListeners(); }
};

// A kit object released at the end of its scope.
template <class T>
class Ref {
public:
    explicit Ref(T* p = nullptr) : p_(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void reset(T* p = nullptr)
    {
        if (p_) p_->removeReference();
        p_ = p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T* release()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_;
};

inline phys::RigidBody* makeBody(uint32_t filterInfo, float mass = 1.0f, phys::Vec3 position = {})
{
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    phys::RigidBodyInfo info;
    info.shape = sphere;
    info.mass = mass;
    info.position = position;
    info.filterInfo = filterInfo;
    phys::RigidBody* body = phys::RigidBody::create(info);
    sphere->removeReference();
    return body;
}

inline phys::Phantom* makePhantom(uint32_t filterInfo, phys::Vec3 position = {}, float radius = 0.5f)
{
    phys::Shape* sphere = phys::Shape::createSphere(radius);
    phys::Phantom* phantom = phys::Phantom::create(sphere, {position, {}}, filterInfo);
    sphere->removeReference();
    return phantom;
}

// A fixed slab of 100 x 1 x 100 on layer 1 whose top face is y = 0, in the
// world, which holds the only reference.
inline phys::RigidBody* addGround(phys::World* world)
{
    phys::Shape* slab = phys::Shape::createBox({50.0f, 0.5f, 50.0f});
    phys::RigidBodyInfo info;
    info.shape = slab;
    info.mass = 0.0f;
    info.position = {0.0f, -0.55f, 0.0f};
    info.filterInfo = 1;
    phys::RigidBody* ground = phys::RigidBody::create(info);
    slab->removeReference();
    EXPECT_TRUE(world->addEntity(ground));
    ground->removeReference();
    return ground;
}

// Attaches a record with its defaults.
inline RigidBodyUserData* attachRecord(phys::WorldObject* object)
{
    if (!RigidBodyUtil::attachUserData(object)) return nullptr;
    RigidBodyUserData* record = RigidBodyUtil::getUserData(object);
    record->initDefaults();
    return record;
}

// A point as the game passes it (w 1.0).
inline Hw::cVec4 point4(float x, float y, float z)
{
    Hw::cVec4 v;
    v.x = x, v.y = y, v.z = z, v.w = 1.0f;
    return v;
}

// A running scene (no hooks) for the length of a test.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        HavokWorld::setHooks({});
        ASSERT_TRUE(HavokWorld::initialize());
        ASSERT_TRUE(HavokWorld::startScene());
        world = HavokWorld::getWorld();
    }
    void TearDown() override
    {
        HavokWorld::stopScene();
        HavokWorld::finalize();
    }
    phys::World* world = nullptr;
};

}  // namespace phystest
