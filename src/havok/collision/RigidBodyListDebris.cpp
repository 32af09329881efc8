// A rigid-body list's bodies merged into one debris body.
#include <cmath>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/DebrisHull.h"
#include "havok/collision/RigidBodyList.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/collision/ShapeGeometry.h"
#include "model/Obj.h"
#include "system/flags/GameFlags.h"
#include "system/math/Matrix.h"

namespace {
using UD = RigidBodyUserData;

// Game flag A26: debris hulls from all vertices instead of the support hull.
constexpr uint32_t kFlagAllVertices = 26;
constexpr float kDebrisFriction = 0.5f;
constexpr float kDebrisRestitution = 0.0f;

const Hw::cMatrix kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}  // namespace

phys::Shape* RigidBodyList::buildDebrisHull(cModelBase& owner, float* mass, Hw::cMatrix* reference) const
{
    const uint32_t n = bodies_.size();
    cParts* first = partAt(owner, bodies_[0].partIndex);
    Hw::cMatrix inverseFirst = kIdentity;
    if (first) MatrixInverse(&inverseFirst, first->worldMatrix);
    // The frame of each entry's vertices in the first part's frame.
    std::vector<Hw::cMatrix> frames(n, kIdentity);
    for (uint32_t k = 1; k < n; ++k)
        if (cParts* part = partAt(owner, bodies_[k].partIndex))
            MatrixMultiply(&frames[k], part->worldMatrix, inverseFirst);
    const bool allVertices = testGameFlagA(kFlagAllVertices);

    std::vector<Hw::cVec4> points;
    if (allVertices) {
        for (uint32_t k = 0; k < n; ++k)
            if (bodies_[k].body) RigidBodyUtil::collectShapeVertices(points, bodies_[k].body->getShape(), frames[k]);
    } else {
        // One running sum over every entry's vertices.
        Hw::cVec4 sum{{0.0f, 0.0f, 0.0f}, 0.0f};
        uint32_t count = 0;
        for (uint32_t k = 0; k < n; ++k)
            if (bodies_[k].body)
                count += RigidBodyUtil::accumulateShapeCentre(sum, bodies_[k].body->getShape(), frames[k]);
        const float c = count ? static_cast<float>(count) : 1.0f;
        const Hw::cVec3 centre{sum.x / c, sum.y / c, sum.z / c};
        Hw::cVec4 support[ShapeGeometry::kDirectionCount] = {};
        float projections[ShapeGeometry::kDirectionCount];
        for (float& p : projections) p = ShapeGeometry::kProjectionStart;
        for (uint32_t k = 0; k < n; ++k)
            if (bodies_[k].body)
                RigidBodyUtil::updateShapeSupport(support, projections, centre, bodies_[k].body->getShape(), frames[k]);
        points.assign(support, support + ShapeGeometry::kDirectionCount);
        DebrisHull::removeDuplicates(points);
        if (points.size() < DebrisHull::kMinPoints) return nullptr;
    }
    if (mass) {
        *mass = bodies_[0].body->getMass();
        for (uint32_t k = 1; k < n; ++k)
            if (bodies_[k].body) *mass += bodies_[k].body->getMass();
    }
    // The reference matrix: inverse of (first part x inverse reference part).
    *reference = kIdentity;
    if (first) {
        Hw::cMatrix inverseReference = kIdentity, relative;
        if (cParts* ref = partAt(owner, extraPartNumber_)) MatrixInverse(&inverseReference, ref->worldMatrix);
        MatrixMultiply(&relative, first->worldMatrix, inverseReference);
        MatrixInverse(reference, relative);
    }
    if (points.empty()) return nullptr;
    return DebrisHull::buildShape(points);
}

bool RigidBodyList::createDebris(cModelBase& owner, const Entity* entity)
{
    if (bodies_.size() == 0 || !bodies_[0].body || !DebrisHull::hasHeapRoom()) return false;
    for (const ConnectMap& e : bodies_)
        if (!partAt(owner, e.partIndex)) return false;
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    if (!manager) return false;
    GlobalLockScope world;
    phys::RigidBody* firstBody = bodies_[0].body;
    const phys::Transform pose = firstBody->getTransform();
    float mass = 0.0f;
    Hw::cMatrix reference;
    phys::Shape* shape = buildDebrisHull(owner, &mass, &reference);
    if (!shape) return false;
    if (!(mass > 0.0f)) {
        shape->removeReference();
        return false;
    }
    // The first body's construction values, then the debris settings.
    phys::RigidBodyInfo info;
    info.linearDamping = firstBody->getLinearDamping();
    info.angularDamping = firstBody->getAngularDamping();
    info.gravityFactor = firstBody->getGravityFactor();
    info.maxLinearVelocity = firstBody->getMaxLinearVelocity();
    info.maxAngularVelocity = firstBody->getMaxAngularVelocity();
    const DebrisHull::DebrisSettings settings = DebrisHull::applySettings(info, shape, mass);
    info.friction = kDebrisFriction;
    info.restitution = kDebrisRestitution;
    info.filterInfo = firstBody->getFilterInfo();
    RigidBody made;
    const Hw::cVec4 position{{pose.position.x, pose.position.y, pose.position.z}, 1.0f};
    manager->createFromShape(made, info, shape, position, Hw::cVec3{0.0f, 0.0f, 0.0f}, false);
    phys::RigidBody* debris = made.get();
    if (!debris) {
        shape->removeReference();
        return false;
    }
    debris->setTransform(pose, false);
    if (systemGroup_) RigidBodyUtil::setSystemGroup(debris, *systemGroup_);
    RigidBodyUtil::setOwnerBehavior(debris, entity);
    const ConnectMap first = bodies_[0];
    if (UD* r = RigidBodyUtil::getUserData(debris)) {
        r->setFloat(UD::kMass, info.mass);
        r->setField(UD::kMainAttrValue, first.word4);
        if (settings.inertiaReplaced) r->orField(UD::kFlags, DebrisHull::kFlagIdentityInertia);
    }
    debris->setName("debris");

    // Success from here on: the entries are kept, the old bodies go.
    Hw::cMatrix inverseFirst = kIdentity;
    if (cParts* part = partAt(owner, first.partIndex)) MatrixInverse(&inverseFirst, part->worldMatrix);
    Hw::cVec4 centroid{{0.0f, 0.0f, 0.0f}, 1.0f};
    inherited_.clear();
    for (uint32_t k = 0; k < bodies_.size(); ++k) {
        ConnectMap& e = bodies_[k];
        inherited_.pushBack(e);
        if (cParts* part = partAt(owner, e.partIndex)) {
            const Hw::cMatrix& m = part->worldMatrix;
            const float* p = m.m[3];
            const auto& q = inverseFirst.m;
            centroid.x += p[0] * q[0][0] + p[1] * q[1][0] + p[2] * q[2][0] + q[3][0];
            centroid.y += p[0] * q[0][1] + p[1] * q[1][1] + p[2] * q[2][1] + q[3][1];
            centroid.z += p[0] * q[0][2] + p[1] * q[1][2] + p[2] * q[2][2] + q[3][2];
            centroid.w += p[3];
        }
        RigidBody holder(e.body);
        manager->releaseAndClear(holder);
        e.body = nullptr;
    }
    const float count = static_cast<float>(bodies_.size());
    partCentroid_ = Hw::cVec4{{centroid.x / count, centroid.y / count, centroid.z / count}, centroid.w / count};
    bodies_.clear();
    ConnectMap entry = first;
    entry.body = debris;
    bodies_.pushBack(entry);
    RigidBodyUtil::setFlagValueAndRefresh(debris, first.word5);
    extraOffset_ = reference;
    extraPartFlag_ = 1;
    return true;
}

bool RigidBodyList::rebuildDebrisShape(cModelBase& owner)
{
    if (bodies_.size() == 0 || !bodies_[0].body) return false;
    Hw::cMatrix reference;
    phys::Shape* shape = buildDebrisHull(owner, nullptr, &reference);
    if (!shape) return false;
    bodies_[0].body->setShape(shape);
    shape->removeReference();
    extraOffset_ = reference;
    return true;
}
