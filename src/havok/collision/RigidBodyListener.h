#pragma once
// A body's contact listener as single bodies reach it (field 18 of the
// body's user data): the count of the body's contact points with objects at
// or below it, and the collectors of the contact points that the steps
// gather for the body until game code empties them.
#include <cfloat>
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsKit.h"
#include "system/thread/CriticalSection.h"

// The contact points gathered for one body, read and emptied by game code.
// The first 8 points live in place; more grow a heap array.
class ContactPointCollector {
public:
    static constexpr uint32_t kInPlace = 8;
    // After this many points of its own `addPoint`, the collector asks for
    // no more (early-out distance 0); appending goes on regardless.
    static constexpr uint32_t kEarlyOutCount = 32;

    struct Point {
        phys::Vec3 position;
        // The separating normal, with the signed distance beside it.
        phys::Vec3 normal;
        float distance = 0.0f;
        phys::WorldObject* a = nullptr;
        uint32_t shapeKeyA = phys::Shape::kNoShapeKey;
        phys::WorldObject* b = nullptr;
        uint32_t shapeKeyB = phys::Shape::kNoShapeKey;
    };

    virtual ~ContactPointCollector() = default;
    uint32_t getCount() const { return count_; }
    const Point* getAt(uint32_t i) const
    {
        if (i >= count_) return nullptr;
        return i < kInPlace ? &inPlace_[i] : &more_[i - kInPlace];
    }
    // The collector's own add: counts towards the early out.
    void addPoint(const Point& point)
    {
        append(point);
        if (++ownAdds_ >= kEarlyOutCount) earlyOutDistance_ = 0.0f;
    }
    // Appends without touching the early out (the listener's way in).
    void append(const Point& point)
    {
        if (count_ < kInPlace) inPlace_[count_] = point;
        else more_.push_back(point);
        ++count_;
    }
    // No points, and the early-out distance back at its largest.
    void reset()
    {
        count_ = 0;
        ownAdds_ = 0;
        more_.clear();
        earlyOutDistance_ = FLT_MAX;
    }
    float getEarlyOutDistance() const { return earlyOutDistance_; }
    // Whether the points past the in-place ones took heap room.
    bool hasGrown() const { return more_.capacity() != 0; }

private:
    Point inPlace_[kInPlace];
    std::vector<Point> more_;
    uint32_t count_ = 0;
    uint32_t ownAdds_ = 0;
    float earlyOutDistance_ = FLT_MAX;
};

// Created for a body on request (`RigidBodyManager::getListener`); it
// deletes itself, clearing field 18, when its body leaves the world for good
// or is deleted.
class RigidBodyListener : public phys::BodyContactListener, public phys::WorldObjectListener {
public:
    // Points a process event gives each collector at most.
    static constexpr uint32_t kMaxProcessPoints = 256;
    static constexpr uint32_t kCollectorCount = 3;

    // Registers with the body (null: a listener of no body).
    explicit RigidBodyListener(phys::RigidBody* body = nullptr);
    ~RigidBodyListener() override;

    phys::RigidBody* getBody() const { return body_; }
    // The first collector; null until the game asks for contact collection.
    ContactPointCollector* getProcessCollector() const { return collectors_[0]; }
    ContactPointCollector* getCollector(uint32_t slot) const { return slot < kCollectorCount ? collectors_[slot] : nullptr; }
    // Takes ownership.
    void setProcessCollector(ContactPointCollector* collector) { setCollector(0, collector); }
    void setCollector(uint32_t slot, ContactPointCollector* collector);
    // Each creates its collector when it has none; the collector.
    ContactPointCollector* createContactCollector() { return createCollector(0); }
    ContactPointCollector* createSecondContactCollector() { return createCollector(1); }
    ContactPointCollector* createThirdContactCollector() { return createCollector(2); }

    void contactPointAdded(const phys::ContactEvent& event) override;
    void contactPointRemoved(const phys::ContactEvent& event) override;
    void contactProcess(const phys::ContactEvent* points, uint32_t count) override;
    void objectRemoved(phys::WorldObject& object) override;
    void objectDeleted(phys::WorldObject& object) override;

private:
    ContactPointCollector* createCollector(uint32_t slot);
    // Whether the event's other body is at or below the body (and the body
    // counts its contacts at all).
    static bool counts(const phys::ContactEvent& event);
    void selfDestruct();

    ContactPointCollector* collectors_[kCollectorCount] = {};
    phys::RigidBody* body_ = nullptr;
    Hw::cCriticalSection lock_;
};
