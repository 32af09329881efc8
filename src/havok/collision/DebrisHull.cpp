#include "havok/collision/DebrisHull.h"

#include <cmath>

#include "havok/collision/RigidBodyUserData.h"
#include "havok/collision/ShapeGeometry.h"
#include "system/mem/ResourceHeaps.h"

namespace DebrisHull {

bool hasHeapRoom() { return g_HavokHeap.getFreeSize() > kRequiredFreeHeap; }

void removeDuplicates(std::vector<Hw::cVec4>& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size();) {
            const Hw::cVec4& a = points[i];
            const Hw::cVec4& b = points[j];
            if (std::fabs(a.x - b.x) <= kDuplicateTolerance && std::fabs(a.y - b.y) <= kDuplicateTolerance &&
                std::fabs(a.z - b.z) <= kDuplicateTolerance) {
                points[j] = points.back();
                points.pop_back();
            } else {
                ++j;
            }
        }
    }
}

void findSupport(const Hw::cVec4* candidates, uint32_t count, const Hw::cVec3& centre, const Hw::cVec4& start,
                 Hw::cVec4 out[8])
{
    float projections[ShapeGeometry::kDirectionCount];
    for (uint32_t k = 0; k < ShapeGeometry::kDirectionCount; ++k) {
        out[k] = start;
        projections[k] = ShapeGeometry::kProjectionStart;
    }
    for (uint32_t i = 0; i < count; ++i) ShapeGeometry::addExtremePoint(out, projections, centre, candidates[i]);
}

phys::Shape* buildShape(const std::vector<Hw::cVec4>& points)
{
    if (points.size() < kMinPoints) return nullptr;
    std::vector<phys::Vec3> p;
    p.reserve(points.size());
    for (const Hw::cVec4& v : points) p.push_back({v.x, v.y, v.z});
    return phys::Shape::createConvexVertices(p.data(), static_cast<uint32_t>(p.size()), kConvexRadius);
}

DebrisSettings applySettings(phys::RigidBodyInfo& info, const phys::Shape* shape, float mass)
{
    DebrisSettings out;
    const float m = mass < kMinDebrisMass ? kMinDebrisMass : mass;
    phys::MassProperties mp;
    const bool solid = phys::computeShapeVolumeMassProperties(shape, m, &mp);
    info.mass = m;
    phys::Vec3 inertia{mp.inertia[0][0], mp.inertia[1][1], mp.inertia[2][2]};
    bool allZero = true;
    for (auto& row : mp.inertia)
        for (float e : row) allZero = allZero && e == 0.0f;
    if (!solid || allZero) {
        inertia = {1.0f, 1.0f, 1.0f};
        out.inertiaReplaced = true;
    }
    info.inertia = inertia;
    info.motionType = phys::MotionType::kDynamic;
    info.ccdMotionThreshold = kCcdMotionThreshold;
    info.ccdSweptSphereRadius = kCcdSweptSphereRadius;
    const phys::Vec3 c = mp.centerOfMass;
    if (!std::isnan(c.x) && !std::isnan(c.y) && !std::isnan(c.z)) out.centreOfMass = {c.x, c.y, c.z};
    return out;
}

}  // namespace DebrisHull

namespace RigidBodyUtil {

uint32_t accumulateShapeCentre(Hw::cVec4& sum, const phys::Shape* shape, const Hw::cMatrix& matrix)
{
    return ShapeGeometry::addVertices(sum, shape, matrix);
}

void collectShapeVertices(std::vector<Hw::cVec4>& out, const phys::Shape* shape, const Hw::cMatrix& matrix)
{
    ShapeGeometry::forEachVertex(shape, matrix, [&](const Hw::cVec4& p) { out.push_back(p); });
}

void updateShapeSupport(Hw::cVec4* points, float* projections, const Hw::cVec3& centre, const phys::Shape* shape,
                        const Hw::cMatrix& matrix)
{
    ShapeGeometry::findExtremePoints(points, projections, centre, shape, matrix);
}

ImpactHistory* createImpactHistory() { return ImpactHistory::create(&g_HavokHeap); }

}  // namespace RigidBodyUtil
