#pragma once
// The debris support hull: instead of the true hull of a vertex cloud, the
// eight extreme points along the diagonal directions (at most eight
// vertices), with near-duplicates merged; and the construction settings of
// a debris body built on such a hull. The shape walks of the debris builder
// (`RigidBodyUtil`) read the vertices of kit shapes through `ShapeGeometry`.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsKit.h"
#include "system/math/Types.h"

class ImpactHistory;

namespace DebrisHull {

constexpr float kDuplicateTolerance = 0.001f;
constexpr uint32_t kMinPoints = 3;
constexpr float kConvexRadius = 0.01f;
constexpr float kMinDebrisMass = 0.05f;
// The "HAVOK" heap must have more than this free before a hull body is built.
constexpr std::size_t kRequiredFreeHeap = 786432;
// Debris is swept as a sphere when it moves faster than this per step.
constexpr float kCcdMotionThreshold = 0.1f;
constexpr float kCcdSweptSphereRadius = 0.05f;
// Field-0 bit of a body whose inertia was replaced by the identity.
constexpr uint32_t kFlagIdentityInertia = 0x10;

// Whether "HAVOK" has more than `kRequiredFreeHeap` bytes free.
bool hasHeapRoom();

// One pass over the list: every later point within the tolerance on x, y
// and z of point i is replaced by the current last point (the list shrinks
// and the position is tested again). w takes no part.
void removeDuplicates(std::vector<Hw::cVec4>& points);

// The eight support points of the candidates around the centre, in
// direction order; a direction no candidate reaches keeps `start`.
void findSupport(const Hw::cVec4* candidates, uint32_t count, const Hw::cVec3& centre, const Hw::cVec4& start,
                 Hw::cVec4 out[8]);

// The hull shape of the points (convex radius 0.01); null below 3 points
// or when the kit cannot build it.
phys::Shape* buildShape(const std::vector<Hw::cVec4>& points);

struct DebrisSettings {
    bool inertiaReplaced = false;
    // The hull's centre of mass (a NaN component made 0). Bodies keep their
    // origin as centre of mass, so it is reported, not applied.
    Hw::cVec3 centreOfMass{0.0f, 0.0f, 0.0f};
};
// Mass (at least 0.05) and inertia from the hull's volume, DYNAMIC, swept
// sphere continuous collision; an all-zero inertia becomes the identity.
DebrisSettings applySettings(phys::RigidBodyInfo& info, const phys::Shape* shape, float mass);

}  // namespace DebrisHull

namespace RigidBodyUtil {

// Adds every vertex of the shape, placed by the matrix, to `sum` (w too);
// returns how many. The caller divides by the total once all shapes are in.
uint32_t accumulateShapeCentre(Hw::cVec4& sum, const phys::Shape* shape, const Hw::cMatrix& matrix);
// Appends every placed vertex.
void collectShapeVertices(std::vector<Hw::cVec4>& out, const phys::Shape* shape, const Hw::cMatrix& matrix);
// The support-hull step over the shape's placed vertices.
void updateShapeSupport(Hw::cVec4* points, float* projections, const Hw::cVec3& centre, const phys::Shape* shape,
                        const Hw::cMatrix& matrix);
// A history of 64 units on "HAVOK"; null without memory.
ImpactHistory* createImpactHistory();

}  // namespace RigidBodyUtil
