#pragma once
// One-word class records of the physics classes that answer "what am I":
// each holds its base class's record (null for a root). The first virtual
// operation of each class returns the address of its own record. They are
// constant-initialised, so they are in place before any code runs.
namespace HkClass {

struct Record {
    const Record* base;
};

inline constexpr Record RigidBodyCollection{nullptr};
inline constexpr Record RigidBodyCollision{&RigidBodyCollection};
inline constexpr Record RayCastWork{nullptr};
inline constexpr Record RayCastSingleHitWork{&RayCastWork};
inline constexpr Record RayCastMultiHitWork{&RayCastWork};
inline constexpr Record RayCastClosestPointsWork{&RayCastWork};
inline constexpr Record RayCastLinearWork{&RayCastWork};
inline constexpr Record RayCastPenetrationWork{&RayCastWork};

// Whether a class record is, or derives from, another.
constexpr bool isKindOf(const Record* record, const Record* of)
{
    for (; record; record = record->base)
        if (record == of) return true;
    return false;
}

}  // namespace HkClass
