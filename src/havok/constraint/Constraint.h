#pragma once
// Joints between two rigid bodies made on behalf of an owning entity. Every
// joint made here is kept in one registry of the scene, which owns its work
// object; the scene loop sweeps the registry once per frame and takes the
// joints that were marked out of the world.
#include <cstdint>

#include "platform/physics/PhysicsConstraints.h"
#include "system/math/Types.h"

class Entity;

namespace Constraint {

// One joint made here. `create` is the per-frame work of the kinds that
// have one.
class WorkBase {
public:
    virtual ~WorkBase();
    virtual void create() = 0;
    phys::Constraint* getInstance() const { return instance_; }
    void clearInstance() { instance_ = nullptr; }

protected:
    friend struct Builder;
    phys::Constraint* instance_ = nullptr;  // one reference of the work's own
};

class Fixed : public WorkBase {
public:
    void create() override {}
};
class Simple : public WorkBase {
public:
    void create() override {}
};
class StiffSpring : public WorkBase {
public:
    void create() override {}
};
class PoweredChain : public WorkBase {
public:
    void create() override {}
};
class Hinge : public WorkBase {
public:
    static constexpr uint32_t kPlain = 0;
    static constexpr uint32_t kLimited = 1;
    void create() override {}
    uint32_t getKind() const { return kind_; }

private:
    friend struct Builder;
    uint32_t kind_ = kPlain;
};
// A rope: the two pivots at most the maximum length apart along the line
// through them. `create` turns the limit axis onto the current line and
// draws it.
class ConstructionKit : public WorkBase {
public:
    static constexpr uint32_t kColorStretched = 0xffff0000u;
    static constexpr uint32_t kColorSlack = 0xffffff00u;
    void create() override;
    float getMaxLength() const { return maxLength_; }

private:
    friend struct Builder;
    float maxLength_ = 0.0f;
};

// The hinge's and the powered chain's request: the hinge reads the angles,
// its world pivot (first) and axis (second); the chain reads the local
// pivots (first for A, second for B) and the two tuning floats (the pivot
// rows' error reduction and softness).
struct Request {
    phys::RigidBody* bodyA = nullptr;
    phys::RigidBody* bodyB = nullptr;
    float maxAngle = 0.0f;
    float minAngle = 0.0f;
    Hw::cVec4 first{};
    Hw::cVec4 second{};
    float tuning[2] = {0.0f, 0.0f};
};

// Registry entry flags.
constexpr uint32_t kAdded = 1;
constexpr uint32_t kMarkedForRemoval = 0x10000;

struct Entry {
    uint32_t owner;  // the owner's entity handle
    WorkBase* work;
    uint32_t flags;
};

// Creation: the work object, or null without registry or world, with a
// null body, or when the kit refuses (nothing is left behind then).
Fixed* createFixed(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b);
Simple* createSimple(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b);
StiffSpring* createStiffSpring(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b, float restLength,
                               const Hw::cVec4& pivotA, const Hw::cVec4& pivotB);
PoweredChain* createPoweredChain(const Entity* owner, const Request& request);
Hinge* createHinge(const Entity* owner, const Request& request);
ConstructionKit* createConstructionKit(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b, float maxLength,
                                       const Hw::cVec4& pivotA, const Hw::cVec4& pivotB);

// 1 once the registry exists, 0 when it cannot be allocated.
uint32_t createRegistry();
// Takes every joint out of its world and deletes every work object.
void destroyRegistry();
bool hasRegistry();
uint32_t getCount();
const Entry* getEntry(uint32_t index);
Entry* find(const WorkBase* work);
void markForRemoval(const WorkBase* work);
void markEntityForRemoval(const Entity* entity);
// Takes every marked joint out of its world and deletes its work object.
void sweep();

// Where the construction kit draws its line; null draws nothing.
using DebugLine = void (*)(const Hw::cVec4& from, const Hw::cVec4& to, uint32_t color);
void setDebugLine(DebugLine line);

}  // namespace Constraint
