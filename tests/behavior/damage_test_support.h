#pragma once
// A breakable object for the damage rigid list and background object
// tests: an actor of the animated scene with named meshes, a collection of
// named bodies loaded into a physics world, and the damage file written by
// the tools' writer.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "behavior_actor_support.h"
#include "behavior_physics_support.h"
#include "effect/EspControler.h"
#include "havok/collision/DamageRigidList.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/collision_fixture.h"
#include "havok/physics_test_support.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "lib/qtxtools/DamageRigidListWriter.h"
#include "model/ModelData.h"
#include "model/ModelMaterial.h"
#include "sound/SoundEvents.h"

namespace damagetest {

using namespace actortest;

// The actor's meshes, one material each, owned by the test: the model
// forgets them before it is released.
struct MeshSet {
    std::vector<std::string> names;
    std::vector<ModelMesh> records;
    std::vector<std::unique_ptr<cModelMaterial>> materials;
    std::unique_ptr<cMesh[]> meshes;

    void build(const std::vector<std::string>& meshNames)
    {
        names = meshNames;
        records.assign(names.size(), ModelMesh{});
        meshes = std::make_unique<cMesh[]>(names.size());
        materials.clear();
        for (size_t i = 0; i < names.size(); ++i) {
            records[i].name = names[i].c_str();
            meshes[i].record = &records[i];
            materials.push_back(std::make_unique<cModelMaterial>());
            meshes[i].materials = new cModelMaterial*[1]{materials.back().get()};
            meshes[i].materialCount = 1;
        }
    }
    cMesh* find(const char* name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &meshes[i];
        return nullptr;
    }
    float rate(const char* name) const { return find(name)->materials[0]->drawRate; }
};

class DamageScene : public ActorScene {
protected:
    static inline std::vector<uint32_t> hooks;
    static inline std::vector<DamageRigidList::BreakEffect> effects;

    void SetUp() override
    {
        phystest::ensureHeaps();
        ActorScene::SetUp();
        world_ = behaviortest::startPassThroughWorld();
        ASSERT_NE(world_, nullptr);
        addPackage(kActorId, {});
        addPackage(kOtherActorId, {});
        hooks.clear();
        effects.clear();
        Sound::takePostedEvents();
        DamageRigidList::setEffectStarter([](const DamageRigidList::BreakEffect& e) { effects.push_back(e); });
    }
    void TearDown() override
    {
        DamageRigidList::setEffectStarter(nullptr);
        forgetMeshes();
        system_->releaseAll();
        list_.reset();
        collection_.reset();
        HavokWorld::flushRemovals();
        if (package_) HkDataManager::getInstance()->unregisterPackage(package_->view);
        package_.reset();
        behaviortest::stopPassThroughWorld();
        ActorScene::TearDown();
    }

    // Bodies named stem._<part> with their parts, spheres of mass 1 apart
    // on x, without gravity unless asked.
    struct BodySpec {
        std::string stem;
        uint32_t part = 0xfff;
        uint32_t motionType = 1;
        float y = 0.0f;
    };
    RigidBodyCollision* loadBodies(const std::vector<BodySpec>& bodies, bool gravity = false, bool box = false)
    {
        namespace cf = CollisionFormat;
        cf::System s;
        const uint32_t shape = box ? qtxtools::CollisionWriter::addBox(s, {0.25f, 0.25f, 0.25f})
                                   : qtxtools::CollisionWriter::addSphere(s, 0.25f);
        float x = 0.0f;
        for (const BodySpec& b : bodies) {
            qtxtools::CollisionWriter::addActorBody(s, b.stem, b.part, shape, 1.0f, {x, b.y, 0});
            s.bodies.back().motionType = b.motionType;
            if (!gravity) s.bodies.back().gravityFactor = 0.0f;
            s.bodies.back().filterInfo = 26;
            x += box ? 0.0f : 2.0f;
        }
        package_ = std::make_unique<coltest::Package>(
            std::vector<std::pair<std::string, std::vector<uint8_t>>>{{"obj_col.hkx", coltest::writeSystem(s)}});
        EXPECT_TRUE(HkDataManager::getInstance()->registerPackage(package_->view));
        collection_ = std::make_unique<RigidBodyCollision>();
        EXPECT_TRUE(collection_->load(reinterpret_cast<uintptr_t>(package_->file(0))));
        for (phys::RigidBody* b : collection_->getPhysicsSystem()->getRigidBodies()) {
            RigidBodyUserData* r = phystest::attachRecord(b);
            EXPECT_NE(r, nullptr);
            if (r != nullptr) r->setField(RigidBodyUserData::kLayer, 26);
        }
        collection_->addToWorld();
        return collection_.get();
    }
    phys::RigidBody* body(const char* stem) const { return collection_->findBodyByName(stem).get(); }

    // The actors forget the test's meshes (before any release).
    void forgetMeshes()
    {
        for (auto& [b, meshes, count] : withMeshes_) {
            b->meshes = meshes;
            b->meshCount = count;
        }
        withMeshes_.clear();
    }
    void giveMeshes(Behavior* actor, const std::vector<std::string>& names)
    {
        meshes_.build(names);
        withMeshes_.push_back({actor, actor->meshes, actor->meshCount});
        actor->meshes = meshes_.meshes.get();
        actor->meshCount = uint16_t(names.size());
    }

    // The list loaded for the actor from the description.
    DamageRigidList* loadList(Behavior* actor, const qtxtools::DamageRigidListSpec& spec, bool withCollection = true)
    {
        file_ = qtxtools::writeDamageRigidList(spec);
        list_ = std::make_unique<DamageRigidList>();
        list_->load(actor->entity->getHandle(), file_.data(), uint32_t(file_.size()),
                    withCollection ? collection_.get() : nullptr);
        return list_.get();
    }

    static void hit(phys::RigidBody* b, float damage, uint32_t kind = 1, uint32_t flags = 0, uint32_t mark = 0)
    {
        RigidBodyUserData* r = RigidBodyUtil::getUserData(b);
        r->setField(RigidBodyUserData::kHitKind, kind);
        r->setFloat(RigidBodyUserData::kHitDamage, damage);
        r->setField(RigidBodyUserData::kHitFlags, flags);
        r->setField(RigidBodyUserData::kHitMark, mark);
    }

    void stepWorld(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            HavokWorld::step(1.0f);
            HavokWorld::finishStep();
        }
    }

    phys::World* world_ = nullptr;
    std::unique_ptr<coltest::Package> package_;
    std::unique_ptr<RigidBodyCollision> collection_;
    std::vector<uint8_t> file_;
    std::unique_ptr<DamageRigidList> list_;
    MeshSet meshes_;
    // The actors given the test's meshes, with their own.
    std::vector<std::tuple<Behavior*, cMesh*, uint16_t>> withMeshes_;
};

// A level of hp with its bodies and meshes.
inline qtxtools::DamageLevelSpec level(float hp, std::vector<std::string> bodies, std::vector<std::string> meshes = {},
                                       std::string command = {})
{
    qtxtools::DamageLevelSpec l;
    l.hp = hp;
    l.bodies = std::move(bodies);
    l.meshes = std::move(meshes);
    l.command = std::move(command);
    return l;
}

}  // namespace damagetest
