#pragma once
// Cast works: one object per ray or shape query against the physics world,
// holding its input, running it through the kit and keeping its result.
// A queued work lives in the cast manager's heap behind one RayCastHandle
// and runs at the manager's update; an immediate work lives on the caller's
// stack, runs at once and takes no references on what it hits.
//
// While a queued work holds a result it holds one kit reference on every
// object it reports, so a reported body or phantom is alive while the
// result is read. Hits on objects whose owner is being released, and on
// room-bound objects while rooms are in transition, are dropped at the end
// of the run and at every sweep.
#include <cstdint>

#include "havok/world/ClassRecords.h"
#include "platform/physics/PhysicsQueries.h"
#include "system/math/Types.h"

class RayCastWork;

// The caller's slot of a queued work: one pointer, at a fixed address while
// it holds a work (the work points back to it).
struct RayCastHandle {
    RayCastWork* work = nullptr;

    // Filled only when the handle's work points back to it and has the
    // reader's type; otherwise false and nothing is written.
    static bool getSingleHit(RayCastHandle* handle, Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body,
                             phys::Phantom** phantom, Hw::cVec3* castFrom, Hw::cVec3* castTo,
                             const phys::RayHit** output);
    static bool getMultiHits(RayCastHandle* handle, phys::RayHitCollector* collector, Hw::cVec3* castFrom,
                             Hw::cVec3* castTo);
    static bool getLinearCastResult(RayCastHandle* handle, phys::CdPointCollector* collector, Hw::cVec3* position);
    static bool getClosestPoints(RayCastHandle* handle, phys::CdPointCollector* collector);
    static bool getPenetration(RayCastHandle* handle, phys::BodyPairCollector* pair);
    static void setActive(RayCastHandle* handle, bool on);
    static void setOneShot(RayCastHandle* handle, bool on);
    // For an owner that is going away: the work is given up (the sweep
    // deletes it); the handle is left as it is. Nothing unless the manager
    // runs.
    static void markReleased(RayCastHandle* handle);
    static void move(RayCastHandle* destination, RayCastHandle* source);
};

class RayCastWork {
public:
    enum Type : uint32_t { kSingleHit = 1, kMultiHit = 2, kClosestPoints = 3, kLinear = 4, kPenetration = 5 };
    // Hits kept by a queued run.
    static constexpr uint32_t kMaxRayHits = 8;
    static constexpr uint32_t kMaxPointHits = 16;
    // The filter word bit that tells the filter the extra words are there.
    static constexpr uint32_t kExtendedFilterBit = 0x8000;

    RayCastWork() { active = 1; }
    RayCastWork(const RayCastWork&) = delete;
    RayCastWork& operator=(const RayCastWork&) = delete;

    // The class record (its base's record is RayCastWork's).
    virtual const HkClass::Record* classId() const { return &HkClass::RayCastWork; }
    virtual ~RayCastWork() = default;
    virtual void execute() = 0;
    virtual bool hasHit() const = 0;
    // After the kit call: keeps valid hits (within the limit) and takes a
    // reference on each; queued works only.
    virtual void retainResult() = 0;
    // Gives the references back and resets the result.
    virtual void releaseResult() = 0;
    // Drops hits that are no longer valid (the sweep, every frame).
    virtual void validateResult() = 0;
    virtual void resetResult() = 0;
    // Drops every hit whose object's user data field 15 equals id.
    virtual void dropResultsOf(uint32_t id) = 0;
    // User-data bits of the query object (linear casts only).
    virtual void setFlagValueBits(uint32_t bits) { (void)bits; }
    virtual void clearFlagValueBits(uint32_t bits) { (void)bits; }
    virtual void setVersusFilterBits(uint32_t bits) { (void)bits; }
    virtual void clearVersusFilterBits(uint32_t bits) { (void)bits; }
    virtual void setFlagBits(uint32_t bits) { (void)bits; }
    virtual void clearFlagBits(uint32_t bits) { (void)bits; }

    // Ends a run: result age 2, fresh, the next countdown.
    void finish();
    bool hasResult() const { return hasResultFlag != 0; }
    bool isHit() const { return hit != 0; }
    bool isUpdated() const { return updated != 0; }
    void markReleased()
    {
        released = 1;
        active = 0;
    }
    // Common set-up of a request (interval < 0: immediate); true when the
    // work may run. A second request before the update refuses.
    bool prepare(int32_t interval, uint32_t type);

    static void addHitReference(phys::WorldObject* object);
    static void releaseHitReference(phys::WorldObject* object);
    static bool isHitValid(phys::WorldObject* object);
    static bool isHitOwnedBy(phys::WorldObject* object, uint32_t id);

    // Pass-throughs to the world that take no lock: the caller holds it.
    static void worldGetClosestPoints(const phys::WorldObject& object, float tolerance,
                                      phys::CdPointCollector& collector);
    static void worldGetPenetrations(const phys::WorldObject& object, phys::BodyPairCollector& collector);
    static void worldLinearCast(const phys::WorldObject& object, const phys::LinearCastInput& input,
                                phys::CdPointCollector& collector, phys::CdPointCollector* start);

    // The physics world's collision tolerance, for closest points without
    // one of their own.
    static float getWorldTolerance();

    uint32_t type = 0;
    int8_t resultAge = 0;
    int16_t interval = 0;
    int16_t countdown = 0;
    RayCastHandle* handle = nullptr;
    uint8_t immediate = 0;
    uint8_t hit = 0;
    uint8_t updated = 0;
    uint8_t hasResultFlag = 0;
    uint8_t randomizeDelay = 0;
    uint8_t released = 0;
    uint8_t active = 0;
    uint8_t listed = 0;
    uint8_t oneShot = 0;

protected:
    bool holdsReferences() const { return immediate == 0; }
};

// A ray's input: the kit ray with the three extra filter words.
struct RayCastRayInput {
    phys::RayInput ray;
    void set(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo, uint32_t versusMask, uint32_t optionBits,
             uint32_t layerMask);
};

// The facts a single-hit result gives its reader.
struct RayCastSingleHitResult {
    Hw::cVec3* position = nullptr;
    Hw::cVec3* normal = nullptr;
    phys::RigidBody** body = nullptr;
    phys::Phantom** phantom = nullptr;
};

class RayCastSingleHitWork : public RayCastWork {
public:
    const HkClass::Record* classId() const override { return &HkClass::RayCastSingleHitWork; }
    ~RayCastSingleHitWork() override;
    void execute() override;
    bool hasHit() const override { return rayOutput.object != nullptr; }
    void retainResult() override;
    void releaseResult() override;
    void validateResult() override;
    void resetResult() override;
    void dropResultsOf(uint32_t id) override;

    void getResult(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body, phys::Phantom** phantom,
                   Hw::cVec3* castFrom, Hw::cVec3* castTo, const phys::RayHit** output) const;

    // Immediate casts; true on a hit. The phantom slot is not written.
    static bool castImmediate(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body, phys::Phantom** phantom,
                              const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo, const char* label);
    static bool castImmediateBodyOnly(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body,
                                      const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo,
                                      const char* label);
    struct ImmediateRayRequest {
        Hw::cVec4 from{};
        Hw::cVec4 to{};
        uint32_t filterInfo = 0;
        uint32_t versusMask = 0;
        uint32_t optionBits = 0;
        uint32_t layerMask = 0;
        const char* label = nullptr;
    };
    static bool castImmediateFromRequest(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body,
                                         phys::Phantom** phantom, const ImmediateRayRequest& request);

    RayCastRayInput rayInput;
    phys::RayHit rayOutput;
    Hw::cVec3 castFrom{};
    Hw::cVec3 castTo{};
};
using ImmediateRayRequest = RayCastSingleHitWork::ImmediateRayRequest;

class RayCastMultiHitWork : public RayCastWork {
public:
    const HkClass::Record* classId() const override { return &HkClass::RayCastMultiHitWork; }
    ~RayCastMultiHitWork() override;
    void execute() override;
    bool hasHit() const override { return collector.getHitCount() != 0; }
    void retainResult() override;
    void releaseResult() override;
    void validateResult() override;
    void resetResult() override;
    void dropResultsOf(uint32_t id) override;

    void getResult(phys::RayHitCollector* out, Hw::cVec3* from, Hw::cVec3* to) const;
    // Every hit, more than 8 too, nearest first; no references taken.
    static bool castImmediate(phys::RayHitCollector* out, const Hw::cVec3& from, const Hw::cVec3& to,
                              uint32_t filterInfo, const char* label);

    RayCastRayInput rayInput;
    phys::RayHitCollector collector;
    Hw::cVec3 castFrom{};
    Hw::cVec3 castTo{};
};

// Shape builders shared by the shape works: each checks its sizes (a
// radius or size component that is not positive and finite refuses),
// gives the transform and a recipe of the shape, from which `make` builds
// it (one reference, the caller's). A work keeps the query object of a
// finished run as a spare and reuses it for a later request of the same
// recipe, so a work requested every frame allocates nothing.
namespace RayCastShapes {
struct Recipe {
    enum Kind : uint32_t { kNone, kBox, kSphere, kCapsule, kCylinder };
    uint32_t kind = kNone;
    float values[7] = {};
    bool operator==(const Recipe&) const = default;
};
bool box(const Hw::cVec3& size, const Hw::cVec3& base, const Hw::cVec3& angles, bool standOnBase,
         phys::Transform* transform, Recipe* recipe);
bool capsule(const Hw::cVec3& a, const Hw::cVec3& b, float radius, phys::Transform* transform, Recipe* recipe);
bool cylinder(const Hw::cVec3& a, const Hw::cVec3& b, float radius, phys::Transform* transform, Recipe* recipe);
bool sphere(const Hw::cVec3& centre, float radius, phys::Transform* transform, Recipe* recipe);
phys::Shape* make(const Recipe& recipe);
bool validRadius(float radius);
bool validSize(const Hw::cVec3& size);
phys::Quat rotationFromEuler(const Hw::cVec3& angles);
}  // namespace RayCastShapes

// The shape works carry their volume on a query object: the pending one is
// used by the next run and then becomes the last one, which stays
// referenced so that the result's objects stay valid.
class RayCastShapeWork : public RayCastWork {
public:
    ~RayCastShapeWork() override;
    // After a run: the pending object becomes the last one; the previous
    // last one is released or kept as the spare.
    void consumePending();

    phys::Phantom* pendingObject = nullptr;
    phys::Phantom* lastObject = nullptr;
    phys::Phantom* spareObject = nullptr;
    RayCastShapes::Recipe pendingRecipe, lastRecipe, spareRecipe;

protected:
    // The shared part of a set-up: prepare, then the query object (the
    // spare when its recipe matches, else a new one from the given shape or
    // the recipe) with its user data, stored as the pending object. False
    // when prepare refuses (the given shape is dropped) or nothing could be
    // built.
    bool setupQueryObject(int32_t interval, uint32_t type, phys::Shape* shape, const RayCastShapes::Recipe& recipe,
                          const phys::Transform& transform, uint32_t filterInfo, const char* name,
                          uint32_t versusFilter, uint32_t attributeBits, bool linear);
};

class RayCastClosestPointsWork : public RayCastShapeWork {
public:
    const HkClass::Record* classId() const override { return &HkClass::RayCastClosestPointsWork; }
    ~RayCastClosestPointsWork() override;
    void execute() override;
    bool hasHit() const override { return collector.getHitCount() != 0; }
    void retainResult() override;
    void releaseResult() override;
    void validateResult() override;
    void resetResult() override;
    void dropResultsOf(uint32_t id) override;

    bool setClosestPoints(int32_t interval, phys::Shape* shape, float tolerance, const phys::Transform& transform,
                          uint32_t filterInfo, const char* label, uint32_t type = kClosestPoints, uint32_t flag = 0);
    bool setupBox(int32_t interval, const Hw::cVec3& base, const Hw::cVec3& angles, const Hw::cVec3& size,
                  uint32_t filterInfo, const char* label, uint32_t type = kClosestPoints);
    bool setupCapsule(int32_t interval, const Hw::cVec3& a, const Hw::cVec3& b, float radius, uint32_t filterInfo,
                      const char* label, uint32_t type = kClosestPoints);
    bool setupCylinder(int32_t interval, const Hw::cVec3& a, const Hw::cVec3& b, float radius, uint32_t filterInfo,
                       const char* label, uint32_t type = kClosestPoints);
    bool setupSphere(int32_t interval, const Hw::cVec3& centre, float radius, uint32_t filterInfo, const char* label,
                     uint32_t type = kClosestPoints);
    bool setupBody(int32_t interval, phys::RigidBody* body, float tolerance, const char* label,
                   uint32_t type = kClosestPoints);

    static bool castImmediateBox(phys::CdPointCollector* out, const Hw::cVec3& base, const Hw::cVec3& angles,
                                 const Hw::cVec3& size, uint32_t filterInfo, const char* label);
    static bool castImmediateCapsule(phys::CdPointCollector* out, const Hw::cVec3& a, const Hw::cVec3& b,
                                     float radius, uint32_t filterInfo, const char* label);
    static bool castImmediateCylinder(phys::CdPointCollector* out, const Hw::cVec3& a, const Hw::cVec3& b,
                                      float radius, uint32_t filterInfo, const char* label);
    static bool castImmediateSphere(phys::CdPointCollector* out, const Hw::cVec3& centre, float radius,
                                    uint32_t filterInfo, const char* label);
    static bool castImmediateBody(phys::CdPointCollector* out, phys::RigidBody* body, float tolerance,
                                  const char* label);

    phys::CdPointCollector collector;
    float tolerance = 0.0f;

private:
    bool setClosestPointsFrom(int32_t interval, phys::Shape* shape, const RayCastShapes::Recipe& recipe,
                              float tolerance, const phys::Transform& transform, uint32_t filterInfo,
                              uint32_t type);
};

class RayCastLinearWork : public RayCastShapeWork {
public:
    static constexpr float kMaxExtraPenetration = 0.01f;
    static constexpr float kStartPointTolerance = 0.01f;

    const HkClass::Record* classId() const override { return &HkClass::RayCastLinearWork; }
    ~RayCastLinearWork() override;
    void execute() override;
    bool hasHit() const override { return collector.getHitCount() != 0; }
    void retainResult() override;
    void releaseResult() override;
    void validateResult() override;
    void resetResult() override;
    void dropResultsOf(uint32_t id) override;
    void setFlagValueBits(uint32_t bits) override;
    void clearFlagValueBits(uint32_t bits) override;
    void setVersusFilterBits(uint32_t bits) override;
    void clearVersusFilterBits(uint32_t bits) override;
    void setFlagBits(uint32_t bits) override;
    void clearFlagBits(uint32_t bits) override;

    void getResult(phys::CdPointCollector* out, Hw::cVec3* position) const;

    bool setLinearCast(int32_t interval, phys::Shape* shape, const phys::Transform& transform, const Hw::cVec3& path,
                       uint32_t filterInfo, uint32_t versusFilter, uint32_t attributeBits, uint32_t spare,
                       const char* label, uint32_t type = kLinear);
    bool setup(int32_t interval, const Hw::cVec3& centre, float radius, const Hw::cVec3& path, uint32_t filterInfo,
               uint32_t versusFilter, uint32_t attributeBits, const char* label, uint32_t type = kLinear);
    bool setupBox(int32_t interval, const Hw::cVec3& centre, const Hw::cVec3& angles, const Hw::cVec3& size,
                  const Hw::cVec3& path, uint32_t filterInfo, const char* label, uint32_t type = kLinear);

    static bool castImmediate(phys::CdPointCollector* out, Hw::cVec3* position, const Hw::cVec3& centre, float radius,
                              const Hw::cVec3& path, uint32_t filterInfo, const char* label);

    phys::CdPointCollector collector;
    Hw::cVec3 path{};
    Hw::cVec3 lastPath{};

private:
    void editUserData(uint32_t field, uint32_t bits, bool on);
    bool setLinearCastFrom(int32_t interval, phys::Shape* shape, const RayCastShapes::Recipe& recipe,
                           const phys::Transform& transform, const Hw::cVec3& path, uint32_t filterInfo,
                           uint32_t versusFilter, uint32_t attributeBits, uint32_t type);
};

class RayCastPenetrationWork : public RayCastShapeWork {
public:
    const HkClass::Record* classId() const override { return &HkClass::RayCastPenetrationWork; }
    ~RayCastPenetrationWork() override;
    void execute() override;
    bool hasHit() const override { return collector.earlyOut; }
    void retainResult() override;
    void releaseResult() override;
    void validateResult() override;
    void resetResult() override;
    void dropResultsOf(uint32_t id) override;

    bool setPenetration(int32_t interval, phys::Shape* shape, float unusedTolerance, const phys::Transform& transform,
                        uint32_t filterInfo, const char* label, uint32_t type = kPenetration, uint32_t flag = 0);
    bool setupBox(int32_t interval, const Hw::cVec3& base, const Hw::cVec3& angles, const Hw::cVec3& size,
                  uint32_t filterInfo, const char* label, uint32_t type = kPenetration);

    static bool castImmediate(phys::BodyPairCollector* out, const Hw::cVec3& base, const Hw::cVec3& angles,
                              const Hw::cVec3& size, uint32_t filterInfo, const char* label);

    phys::BodyPairCollector collector;
};
