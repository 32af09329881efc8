#pragma once
// What the animation unit tests share: entity doubles behind the actor hook
// table, in-memory object packages by object id, and a fixture that
// installs them around each test.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "animation/AnimationActor.h"
#include "animation/AnimationUnit.h"
#include "animation_test_support.h"
#include "model/Obj.h"
#include "support/package_fixture.h"

namespace animtest {

// An entity as the hook table sees it: its model and its time rate.
struct FakeEntity {
    cObj model;
    float rate = 1.0f;
    Hw::cVec4 behaviorPosition{{0.0f, 0.0f, 0.0f}, 1.0f};

    Entity* entity() { return reinterpret_cast<Entity*>(this); }
    static FakeEntity* of(Entity* e) { return reinterpret_cast<FakeEntity*>(e); }
};

// Object packages by id, as the object read system would have them.
class PackageStore {
public:
    static PackageStore& instance()
    {
        static PackageStore store;
        return store;
    }
    // A package of (name, data) files for an id; returns its view.
    Hw::cFilePackage add(uint32_t objectId, const testsupport::PackageFiles& files)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto bytes = std::make_unique<std::vector<uint8_t>>(testsupport::packageBytes(files));
        Hw::cFilePackage view(bytes->data(), bytes->size());
        blocks_.push_back(std::move(bytes));
        packages_[objectId] = view;
        return view;
    }
    bool get(Hw::cFilePackage* out, uint32_t objectId)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = packages_.find(objectId);
        if (it == packages_.end()) {
            *out = Hw::cFilePackage();
            return false;
        }
        *out = it->second;
        return true;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        packages_.clear();
        blocks_.clear();
    }

private:
    std::mutex mutex_;
    std::map<uint32_t, Hw::cFilePackage> packages_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks_;
};

inline void installActorDoubles()
{
    AnimationActor::Services s;
    s.getObj = [](Entity* e) -> cObj* { return &FakeEntity::of(e)->model; };
    s.getTimeRate = [](Entity* e) { return FakeEntity::of(e)->rate; };
    s.getBehaviorPosition = [](Entity* e, Hw::cVec4* out) {
        *out = FakeEntity::of(e)->behaviorPosition;
        return true;
    };
    s.getObjDataPackage = [](Hw::cFilePackage* out, uint32_t id) { return PackageStore::instance().get(out, id); };
    AnimationActor::setServices(s);
}

class AnimationUnitTest : public AnimationSystem {
protected:
    void SetUp() override
    {
        AnimationSystem::SetUp();
        installActorDoubles();
    }
    void TearDown() override
    {
        EXPECT_EQ(Animation::Motion::ControlNodePool::instance().count(), 0u) << "a test left control nodes behind";
        AnimationActor::setServices({});
        PackageStore::instance().clear();
        AnimationSystem::TearDown();
    }
    // A unit set up over an entity of the given id and package, ready.
    static bool bind(AnimationUnit& unit, FakeEntity& entity, uint32_t id, const Hw::cFilePackage& package,
                     bool ready = true)
    {
        entity.model.objectId = id;
        if (!unit.setup(entity.entity(), package)) return false;
        unit.setReady(ready);
        return true;
    }
};

}  // namespace animtest
