#pragma once
// A body's contact listener as single bodies reach it: the record in field
// 18 of the body's user data and the collector of the contact points that
// the physics step gathers for the body. Thin until contact events exist.
#include <cfloat>
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsKit.h"

// The contact points gathered for one body, read and emptied by game code.
class ContactPointCollector {
public:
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
    uint32_t getCount() const { return static_cast<uint32_t>(points_.size()); }
    const Point* getAt(uint32_t i) const { return i < points_.size() ? &points_[i] : nullptr; }
    void addPoint(const Point& point) { points_.push_back(point); }
    // No points, and the early-out distance back at its largest.
    void reset()
    {
        points_.clear();
        earlyOutDistance_ = FLT_MAX;
    }
    float getEarlyOutDistance() const { return earlyOutDistance_; }

private:
    std::vector<Point> points_;
    float earlyOutDistance_ = FLT_MAX;
};

class RigidBodyListener {
public:
    virtual ~RigidBodyListener() { delete processCollector_; }
    // Null until the game asks for contact collection.
    ContactPointCollector* getProcessCollector() const { return processCollector_; }
    // Takes ownership.
    void setProcessCollector(ContactPointCollector* collector)
    {
        if (collector == processCollector_) return;
        delete processCollector_;
        processCollector_ = collector;
    }

private:
    ContactPointCollector* processCollector_ = nullptr;
};
