#pragma once
// The actors' immediate probes: a straight, multi-hit or swept-sphere cast
// between two points, a closest-points probe of a sphere, and a thickness
// measurement of an obstacle along a direction. Each runs at once on the
// calling thread (the physics layer takes the world lock) and answers in the
// same call, unlike the queued casts of the cast manager. Debug hooks take a
// probe's input or result with a display group, a colour and a label.
#include <cstdint>

#include "platform/physics/PhysicsQueries.h"
#include "system/math/Types.h"

class cModelBase;
namespace phys {
class RigidBody;
class Phantom;
}  // namespace phys

namespace BehaviorUtility {

// The display group and colour the callers pass to the debug hooks.
inline constexpr uint32_t kDebugGroup = 26;
inline constexpr uint32_t kDebugColour = 0xFFFF00FFu;
// "FlagValue" bit of bodies that the probes see through as no hit.
inline constexpr uint32_t kFlagIgnoredByProbes = 0x40000000u;

// A cast between two points, filled by the caller.
struct CastRequest {
    Hw::cVec4 from{};
    Hw::cVec4 to{};
    uint32_t layer = 0;  // only the low 5 bits are used
    uint32_t group = 0;  // collision system group
    float radius = 0.0f;  // of a swept sphere
    uint32_t allHits = 0;  // non-zero: every hit
    uint32_t sphere = 0;   // non-zero with allHits zero: a swept sphere
};

// What a cast found; built empty for each probe.
struct CastResult {
    phys::RigidBody* body = nullptr;
    phys::Phantom* phantom = nullptr;
    Hw::cVec4 hitPosition{};
    Hw::cVec4 hitNormal{};
    uint32_t bodyFlags = 0;  // the hit body's "FlagValue"
    phys::RayHitCollector hitCollector;      // multi-hit casts
    phys::CdPointCollector pointCollector;  // swept casts
    Hw::cVec4 drawFrom{};
    Hw::cVec4 drawTo{};

    CastResult() = default;
    CastResult(const CastResult&) = delete;
    CastResult& operator=(const CastResult&) = delete;
    ~CastResult()
    {
        hitCollector.releaseStorage();
        pointCollector.releaseStorage();
    }
};

// A sphere for the closest-points probe.
struct SphereRequest {
    Hw::cVec4 centre{};
    float radius = 0.0f;
    uint32_t layer = 0;
    uint32_t group = 0;
};

// An obstacle to measure: start on its near surface, dir a unit direction
// into it, the longest thickness accepted, the obstacle's body (or null).
struct ThicknessRequest {
    Hw::cVec4 start{};
    Hw::cVec4 dir{};
    float maxLength = 0.0f;
    phys::RigidBody* body = nullptr;
    uint32_t layer = 0;
    uint32_t group = 0;
};

// The physics filter word of a layer and a system group.
inline uint32_t filterWord(uint32_t layer, uint32_t group)
{
    return (layer & 31u) | (group << 16);
}

// The probe the request asks for; 1 on a hit with the result filled. A body
// whose "FlagValue" has bit 30 set counts as no hit (its straight casts
// return 0).
uint32_t checkRay(CastResult* result, const CastRequest* request);
// checkRay into a result of its own; only the answer is kept.
uint32_t checkRayAny(const CastRequest* request);
// A straight cast through centre, from centre + dir x halfLength to
// centre - dir x halfLength.
uint32_t checkRayThrough(const Hw::cVec4* centre, const Hw::cVec4* dir, float halfLength, uint32_t layer,
                         uint32_t group);
// Whether anything lies within the sphere (closest points found).
bool checkClosestPoints(phys::CdPointCollector* work, const SphereRequest* request);
// The horizontal (x, z) thickness of the request's obstacle along its
// direction, written to *out on success only. Fails (0) when the obstacle is
// longer than maxLength, nothing lies ahead, or the walk stops making
// progress (at most 64 rounds, each 0.01 further along the direction).
uint32_t measureThickness(float* out, const ThicknessRequest* request);

// Debug hooks: nothing unless the debug display's active group is `group`;
// the display of this program draws nothing.
void drawCastRequest(const CastRequest* request, uint32_t colour, uint32_t group, const char* label);
void drawCastRequest(const CastRequest* request, uint32_t colour, uint32_t group);
void drawCastResult(const CastResult* result, uint32_t colour, uint32_t group, const char* label);
void drawCastResult(const CastResult* result, uint32_t colour, uint32_t group);

}  // namespace BehaviorUtility

// 1 when the part's world position projects in front of the game camera
// (view distance above 1.0) and strictly inside the render target.
uint32_t isPartOnScreen(const cModelBase* model, int32_t part);
