#pragma once
// A character proxy: a phantom that moves through the world by queries
// alone. Each integration gathers the contact planes around the phantom,
// solves the wanted velocity against them (slopes above the maximum act as
// walls), sweeps the shape along the move and pushes the dynamic bodies it
// walks into. The proxy never enters the native simulation.
//
// Not thread-safe: every call happens under the program's physics lock.
#include <cfloat>
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsQueries.h"

namespace phys {

class CharacterProxy;

// A collector whose points the proxy offers to `acceptPoint` after every
// query; refused points are dropped.
class CharacterPointCollector : public CdPointCollector {
public:
    virtual ~CharacterPointCollector() = default;
    virtual bool acceptPoint(const CdPoint& point) const { return point.objectB != nullptr; }
    // Drops the points `acceptPoint` refuses, order kept.
    void dropRefused();
};

struct SurfaceInfo {
    enum SupportedState : uint32_t { UNSUPPORTED = 0, SLIDING = 1, SUPPORTED = 2 };
    SupportedState supportedState = SUPPORTED;
    Vec3 surfaceNormal{0.0f, 0.0f, 1.0f};
    Vec3 surfaceVelocity;
    float surfaceDistanceExcess = 0.0f;
    bool surfaceIsDynamic = false;
};

// A plane the solver keeps the character on the positive side of: unit
// normal, distance from the character (the keep distance not yet taken
// off) and the plane's own velocity.
struct CharacterPlane {
    Vec3 normal;
    float distance = 0.0f;
    Vec3 velocity;
    Vec3 position;
    WorldObject* object = nullptr;
    uint32_t shapeKey = Shape::kNoShapeKey;
};

struct CharacterProxyInfo {
    Vec3 position;
    Vec3 velocity;
    float dynamicFriction = 1.0f;
    float staticFriction = 0.0f;
    float keepDistance = 0.05f;
    // Contacts within keepDistance + this are kept as planes.
    float keepContactTolerance = 0.1f;
    // How fast (share per step) a penetration is undone.
    float penetrationRecoverySpeed = 1.0f;
    Vec3 up{0.0f, 1.0f, 0.0f};
    float maxSlope = 1.5707964f;  // radians
    // Room for planes a listener adds in `processConstraints`.
    int32_t userPlanes = 4;
    // The character's weight pressing on what it stands, and the largest
    // force it pushes with.
    float characterMass = 0.0f;
    float characterStrength = FLT_MAX;
    int32_t maxCastIterations = 10;
    Phantom* shapePhantom = nullptr;
};

struct ObjectInteraction {
    RigidBody* body = nullptr;
    Vec3 position;
    Vec3 normal;  // from the body towards the character
    float timestep = 0.0f;
};
struct ObjectInteractionResult {
    Vec3 objectImpulse;
    Vec3 impulsePosition;
};

class CharacterProxyListener {
public:
    virtual ~CharacterProxyListener() = default;
    // May append up to `userPlanes` planes for the next solve.
    virtual void processConstraints(CharacterProxy& proxy, std::vector<CharacterPlane>& planes)
    {
        (void)proxy, (void)planes;
    }
    virtual void contactPointAdded(CharacterProxy& proxy, const CdPoint& point) { (void)proxy, (void)point; }
    virtual void contactPointRemoved(CharacterProxy& proxy, const CdPoint& point) { (void)proxy, (void)point; }
    // The impulse the character gives a dynamic body; the listener may
    // rewrite it before it is applied.
    virtual void objectInteraction(CharacterProxy& proxy, const ObjectInteraction& input,
                                   ObjectInteractionResult& result)
    {
        (void)proxy, (void)input, (void)result;
    }
};

class CharacterProxy {
public:
    // Null without a phantom or with a non-finite position. The proxy holds
    // a reference on the phantom.
    static CharacterProxy* create(const CharacterProxyInfo& info);
    void addReference() { ++references_; }
    void removeReference();
    int32_t getReferenceCount() const { return references_; }

    void getInfo(CharacterProxyInfo& out) const;
    void updateFromInfo(const CharacterProxyInfo& info);

    Phantom* getShapePhantom() const { return phantom_; }
    Vec3 getPosition() const;
    // A teleport: the contact planes are forgotten.
    void setPosition(const Vec3& position);
    Vec3 getLinearVelocity() const { return velocity_; }
    void setLinearVelocity(const Vec3& velocity) { velocity_ = velocity; }
    float getKeepDistance() const { return info_.keepDistance; }
    float getMaxSlopeCosine() const { return maxSlopeCos_; }
    Vec3 getUp() const { return info_.up; }

    void addListener(CharacterProxyListener* listener);
    void removeListener(CharacterProxyListener* listener);

    // The ground along `direction` (unit, usually down) from the contacts
    // within the keep distance and tolerance, gathered into `startCollector`.
    void checkSupportWithCollector(const Vec3& direction, SurfaceInfo& surface, CharacterPointCollector& startCollector);
    // Moves the character by its velocity over `dt` seconds. `gravity`
    // weighs on the dynamic bodies it stands on.
    void integrateWithCollectors(float dt, const Vec3& gravity, CharacterPointCollector& castCollector,
                                 CharacterPointCollector& startCollector);

    // The contact planes of the last manifold update.
    const std::vector<CdPoint>& getManifold() const { return manifold_; }

private:
    CharacterProxy() = default;
    ~CharacterProxy();
    void updateManifold(CharacterPointCollector& collector);
    void buildPlanes(std::vector<CharacterPlane>& planes, bool forSupport) const;
    void fireRemovedAll();
    void pushBodies(float dt, const Vec3& gravity, const Vec3& wanted);

    CharacterProxyInfo info_;
    Phantom* phantom_ = nullptr;
    Vec3 velocity_;
    float maxSlopeCos_ = 0.0f;
    int32_t references_ = 1;
    std::vector<CdPoint> manifold_;
    const CharacterPointCollector* manifoldCollector_ = nullptr;
    Vec3 manifoldAt_;
    std::vector<CharacterProxyListener*> listeners_;
};

// Solves `velocity` against the planes: the nearest velocity (in the
// least-change sense of successive projections) that closes no plane's
// distance faster than it allows over `dt`. Returns it.
Vec3 solveCharacterVelocity(const std::vector<CharacterPlane>& planes, const Vec3& velocity, float dt,
                            float recovery);

}  // namespace phys
