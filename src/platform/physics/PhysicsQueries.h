#pragma once
// World queries of the physics kit beyond single rays: every hit of a ray,
// the closest points of a shape against the world within a tolerance, a
// convex shape swept along a path with all its hits, and the first
// penetration. The queried shape travels on a query object (a phantom that
// is never added to any world); the world's filter decides every pair with
// the query object as A.
//
// Like the rest of the kit the queries take no lock: callers hold the
// program's physics lock.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/physics/PhysicsKit.h"

namespace phys {

// A growing array with room for N entries in place: no allocation until
// the N+1st entry. Assignment copies the entries, growing as needed.
template <class T, uint32_t N>
class InplaceArray {
public:
    InplaceArray() = default;
    InplaceArray(const InplaceArray& other) { *this = other; }
    InplaceArray& operator=(const InplaceArray& other)
    {
        if (this == &other) return *this;
        reserve(other.size_);
        std::copy(other.data_, other.data_ + other.size_, data_);
        size_ = other.size_;
        return *this;
    }
    ~InplaceArray() = default;

    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    bool isInPlace() const { return data_ == local_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](uint32_t i) { return data_[i]; }
    const T& operator[](uint32_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    void clear() { size_ = 0; }
    void reserve(uint32_t n)
    {
        if (n <= capacity_) return;
        uint32_t cap = std::max(n, capacity_ * 2);
        std::unique_ptr<T[]> grown(new T[cap]);
        std::copy(data_, data_ + size_, grown.get());
        heap_ = std::move(grown);
        data_ = heap_.get();
        capacity_ = cap;
    }
    void push(const T& value)
    {
        if (size_ == capacity_) reserve(size_ + 1);
        data_[size_++] = value;
    }
    // Removes entry i by moving the last entry into its place.
    void removeAtSwap(uint32_t i)
    {
        if (i >= size_) return;
        data_[i] = data_[--size_];
    }
    // Gives heap storage back; the array is empty afterwards.
    void release()
    {
        heap_.reset();
        data_ = local_;
        capacity_ = N;
        size_ = 0;
    }

private:
    T local_[N] = {};
    T* data_ = local_;
    std::unique_ptr<T[]> heap_;
    uint32_t size_ = 0;
    uint32_t capacity_ = N;
};

// A collector of query results: 8 in place, an early-out value the query
// may stop at, and a sort by the entries' key (fraction or distance).
template <class Hit, float Hit::*Key, float kInitialEarlyOut>
class HitCollector {
public:
    static constexpr uint32_t kInPlace = 8;

    void reset()
    {
        hits_.clear();
        earlyOut_ = kInitialEarlyOut;
    }
    uint32_t getHitCount() const { return hits_.size(); }
    bool hasHit() const { return hits_.size() != 0; }
    const Hit& getHit(uint32_t i) const { return hits_[i]; }
    Hit& getHit(uint32_t i) { return hits_[i]; }
    const Hit* getHits() const { return hits_.data(); }
    void addHit(const Hit& hit) { hits_.push(hit); }
    void removeHitAtSwap(uint32_t i) { hits_.removeAtSwap(i); }
    // Nearest first, stable for equal keys; in place (an insertion sort:
    // the lists are short and mostly in order already).
    void sortHits()
    {
        Hit* h = hits_.data();
        for (uint32_t i = 1; i < hits_.size(); ++i) {
            Hit moving = h[i];
            uint32_t j = i;
            for (; j > 0 && moving.*Key < h[j - 1].*Key; --j) h[j] = h[j - 1];
            h[j] = moving;
        }
    }
    float getEarlyOut() const { return earlyOut_; }
    void setEarlyOut(float value) { earlyOut_ = value; }
    // Frees storage grown beyond the in-place room.
    void releaseStorage() { hits_.release(); }
    bool isInPlace() const { return hits_.isInPlace(); }

private:
    InplaceArray<Hit, kInPlace> hits_;
    float earlyOut_ = kInitialEarlyOut;
};

// Every hit of a ray; the early out is a hit fraction (1.0 after a reset).
using RayHitCollector = HitCollector<RayHit, &RayHit::fraction, 1.0f>;

// A point between the query object (A) and another object (B): the point
// on B, the normal pointing from B towards A, the distance (negative when
// they overlap) or, for a linear cast, the fraction of the path at which
// the shapes meet.
struct CdPoint {
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
    WorldObject* objectA = nullptr;
    WorldObject* objectB = nullptr;
    uint32_t shapeKeyB = Shape::kNoShapeKey;
};

// Every point found; the early out is a distance (FLT_MAX after a reset).
using CdPointCollector = HitCollector<CdPoint, &CdPoint::distance, FLT_MAX>;

struct BodyPair {
    WorldObject* objectA = nullptr;
    uint32_t shapeKeyA = Shape::kNoShapeKey;
    WorldObject* objectB = nullptr;
    uint32_t shapeKeyB = Shape::kNoShapeKey;
};

// The first pair found; `earlyOut` is set once there is one.
struct BodyPairCollector {
    bool earlyOut = false;
    BodyPair pair;
    void reset() { *this = BodyPairCollector{}; }
};

// The world's default collision tolerance for closest points.
inline constexpr float kDefaultCollisionTolerance = 0.1f;

// Creates a query object: a phantom with the shape (which it references),
// transform, filter word and name, kept out of every world. Null on bad
// input, as `Phantom::create`.
Phantom* createQueryObject(Shape* shape, const Transform& transform, uint32_t filterInfo, const char* name);

// The transform of a body or phantom.
Transform getObjectTransform(const WorldObject& object);

// Every hit the filter allows into the collector (reset first), nearest
// first.
void castRay(const World& world, const RayInput& ray, RayHitCollector& collector);

// Every point of the world's objects within `tolerance` of the query
// object, touching and overlapping counted, into the collector (not reset).
// A negative or non-finite tolerance finds nothing.
void getClosestPoints(const World& world, const WorldObject& query, float tolerance, CdPointCollector& collector);

struct LinearCastInput {
    Vec3 to;  // where the query object's origin ends
    // How deep a reported hit may have sunk into the other object (an
    // accuracy bound; the kit reports the touching position).
    float maxExtraPenetration = 0.01f;
    // Objects this close at the start are hits at fraction 0.
    float startPointTolerance = 0.01f;
    // False: no start test; objects touching at the start are swept like
    // any other (for callers that know their contacts already).
    bool findStartPoints = true;
};
// Sweeps the query object's convex shape from its transform to `input.to`
// and collects every hit (its distance is the fraction), nearest first.
// Objects already within the start tolerance are found by a contact test
// first and reported at fraction 0 (and into `start` when given, with their
// distances). Non-convex query shapes find nothing.
void linearCast(const World& world, const WorldObject& query, const LinearCastInput& input, CdPointCollector& collector,
                CdPointCollector* start);

// The first pair in which the query object overlaps another object
// (distance below 0).
void getPenetrations(const World& world, const WorldObject& query, BodyPairCollector& collector);

}  // namespace phys
