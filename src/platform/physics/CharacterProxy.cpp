#include "platform/physics/CharacterProxy.h"

#include <algorithm>
#include <cmath>

namespace phys {

namespace {

Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 mul(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
bool finiteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

RigidBody* simulatedBody(WorldObject* object)
{
    if (!object || !object->isEntity()) return nullptr;
    auto* body = static_cast<RigidBody*>(object);
    return isDynamicMotion(body->getMotionType()) && body->getMass() > 0.0f ? body : nullptr;
}

Vec3 pointVelocity(WorldObject* object, const Vec3& point)
{
    if (!object || !object->isEntity()) return {};
    auto* body = static_cast<RigidBody*>(object);
    return add(body->getLinearVelocity(), cross(body->getAngularVelocity(), sub(point, body->getCenterOfMassInWorld())));
}

bool samePoint(const CdPoint& a, const CdPoint& b) { return a.objectB == b.objectB && a.shapeKeyB == b.shapeKeyB; }

}  // namespace

void CharacterPointCollector::dropRefused()
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < getHitCount(); ++i) {
        if (!acceptPoint(getHit(i))) continue;
        if (kept != i) getHit(kept) = getHit(i);
        ++kept;
    }
    while (getHitCount() > kept) removeHitAtSwap(getHitCount() - 1);
}

Vec3 solveCharacterVelocity(const std::vector<CharacterPlane>& planes, const Vec3& velocity, float dt, float recovery)
{
    Vec3 v = velocity;
    if (!(dt > 0.0f)) return v;
    for (int pass = 0; pass < 32; ++pass) {
        bool changed = false;
        for (const CharacterPlane& p : planes) {
            // Closing speed the gap allows; a penetration asks for separation.
            const float allowed = p.distance >= 0.0f ? p.distance / dt : p.distance * recovery / dt;
            const float vn = dot(sub(v, p.velocity), p.normal);
            if (vn < -allowed - 1e-6f) {
                v = add(v, mul(p.normal, -allowed - vn));
                changed = true;
            }
        }
        if (!changed) break;
    }
    return finiteVec(v) ? v : Vec3{};
}

CharacterProxy* CharacterProxy::create(const CharacterProxyInfo& info)
{
    if (!info.shapePhantom || !finiteVec(info.position)) return nullptr;
    auto* proxy = new CharacterProxy();
    proxy->phantom_ = info.shapePhantom;
    proxy->phantom_->addReference();
    proxy->updateFromInfo(info);
    proxy->setPosition(info.position);
    proxy->velocity_ = info.velocity;
    return proxy;
}

CharacterProxy::~CharacterProxy()
{
    if (phantom_) phantom_->removeReference();
}

void CharacterProxy::removeReference()
{
    if (--references_ == 0) delete this;
}

void CharacterProxy::getInfo(CharacterProxyInfo& out) const
{
    out = info_;
    out.position = getPosition();
    out.velocity = velocity_;
    out.shapePhantom = phantom_;
}

void CharacterProxy::updateFromInfo(const CharacterProxyInfo& info)
{
    info_ = info;
    info_.shapePhantom = phantom_;
    const float upLength = length(info_.up);
    info_.up = upLength > 0.0f && std::isfinite(upLength) ? mul(info_.up, 1.0f / upLength) : Vec3{0.0f, 1.0f, 0.0f};
    maxSlopeCos_ = std::cos(info_.maxSlope);
    if (info.shapePhantom == phantom_ && finiteVec(info.position)) {
        const Vec3 at = getPosition();
        if (at.x != info.position.x || at.y != info.position.y || at.z != info.position.z) setPosition(info.position);
    }
    velocity_ = info.velocity;
}

Vec3 CharacterProxy::getPosition() const { return phantom_->getTransform().position; }

void CharacterProxy::setPosition(const Vec3& position)
{
    if (!finiteVec(position)) return;
    Transform t = phantom_->getTransform();
    t.position = position;
    phantom_->setTransform(t);
}

void CharacterProxy::addListener(CharacterProxyListener* listener)
{
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void CharacterProxy::removeListener(CharacterProxyListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void CharacterProxy::updateManifold(CharacterPointCollector& collector)
{
    // A support check right before the integration, at the same place and
    // with the same collector, has gathered the points already.
    const Vec3 at = getPosition();
    if (manifoldCollector_ == &collector && at.x == manifoldAt_.x && at.y == manifoldAt_.y && at.z == manifoldAt_.z)
        return;
    manifoldCollector_ = &collector;
    manifoldAt_ = at;
    collector.reset();
    World* world = phantom_->getWorld();
    if (world) getClosestPoints(*world, *phantom_, info_.keepDistance + info_.keepContactTolerance, collector);
    collector.dropRefused();
    collector.sortHits();

    std::vector<CdPoint> fresh;
    fresh.reserve(collector.getHitCount());
    for (uint32_t i = 0; i < collector.getHitCount(); ++i) {
        const CdPoint& p = collector.getHit(i);
        if (!(length(p.normal) > 0.5f) || !std::isfinite(p.distance)) continue;
        auto same = [&](const CdPoint& q) { return samePoint(p, q); };
        if (std::find_if(fresh.begin(), fresh.end(), same) == fresh.end()) fresh.push_back(p);
    }
    for (const CdPoint& old : manifold_) {
        auto same = [&](const CdPoint& q) { return samePoint(old, q); };
        if (std::find_if(fresh.begin(), fresh.end(), same) == fresh.end())
            for (CharacterProxyListener* l : listeners_) l->contactPointRemoved(*this, old);
    }
    for (const CdPoint& p : fresh) {
        auto same = [&](const CdPoint& q) { return samePoint(p, q); };
        if (std::find_if(manifold_.begin(), manifold_.end(), same) == manifold_.end())
            for (CharacterProxyListener* l : listeners_) l->contactPointAdded(*this, p);
    }
    manifold_.swap(fresh);
}

void CharacterProxy::buildPlanes(std::vector<CharacterPlane>& planes, bool forSupport) const
{
    planes.clear();
    for (const CdPoint& p : manifold_) {
        CharacterPlane plane;
        plane.normal = p.normal;
        plane.distance = p.distance - info_.keepDistance;
        plane.position = p.position;
        plane.object = p.objectB;
        plane.shapeKey = p.shapeKeyB;
        plane.velocity = pointVelocity(p.objectB, p.position);
        const float upness = dot(p.normal, info_.up);
        if (forSupport) {
            // Walkable ground holds the character still; steeper ground
            // lets it slide.
            if (upness >= maxSlopeCos_) plane.normal = info_.up;
            planes.push_back(plane);
            continue;
        }
        planes.push_back(plane);
        if (upness > 0.0f && upness < maxSlopeCos_) {
            // Too steep to climb: a wall as well.
            Vec3 wall = sub(p.normal, mul(info_.up, upness));
            const float l = length(wall);
            if (l > 1e-6f) {
                // No creeping closer: any horizontal approach would climb.
                plane.normal = mul(wall, 1.0f / l);
                plane.distance = std::min(plane.distance, 0.0f);
                planes.push_back(plane);
            }
        }
    }
}

void CharacterProxy::checkSupportWithCollector(const Vec3& direction, SurfaceInfo& surface,
                                               CharacterPointCollector& startCollector)
{
    updateManifold(startCollector);
    std::vector<CharacterPlane> planes;
    buildPlanes(planes, true);
    // Only the planes the character rests on count.
    std::vector<CharacterPlane> touching;
    for (const CharacterPlane& plane : planes)
        if (plane.distance <= 0.01f && dot(direction, plane.normal) < -1e-4f) touching.push_back(plane);

    surface = SurfaceInfo{};
    surface.supportedState = SurfaceInfo::UNSUPPORTED;
    surface.surfaceNormal = info_.up;
    if (touching.empty()) return;
    std::vector<CharacterPlane> still = touching;
    for (CharacterPlane& plane : still) {
        plane.distance = 0.0f;
        plane.velocity = {};
    }
    const Vec3 out = solveCharacterVelocity(still, direction, 1.0f, 0.0f);
    Vec3 normal, velocity;
    float excess = FLT_MAX;
    bool dynamic = false;
    uint32_t count = 0;
    for (const CharacterPlane& plane : touching) {
        for (const CdPoint& p : manifold_)
            if (p.objectB == plane.object && p.shapeKeyB == plane.shapeKey) normal = add(normal, p.normal);
        velocity = add(velocity, plane.velocity);
        excess = std::min(excess, plane.distance);
        dynamic = dynamic || simulatedBody(plane.object) != nullptr;
        ++count;
    }
    const float l = length(normal);
    surface.surfaceNormal = l > 0.0f ? mul(normal, 1.0f / l) : info_.up;
    surface.surfaceVelocity = mul(velocity, 1.0f / static_cast<float>(count));
    surface.surfaceDistanceExcess = excess;
    surface.surfaceIsDynamic = dynamic;
    if (length(out) < 1e-3f)
        surface.supportedState = SurfaceInfo::SUPPORTED;
    else if (dot(out, direction) < 0.999f)
        surface.supportedState = SurfaceInfo::SLIDING;
}

void CharacterProxy::integrateWithCollectors(float dt, const Vec3& gravity, CharacterPointCollector& castCollector,
                                             CharacterPointCollector& startCollector)
{
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    World* world = phantom_->getWorld();
    const Vec3 wanted = finiteVec(velocity_) ? velocity_ : Vec3{};
    updateManifold(startCollector);
    manifoldCollector_ = nullptr;  // the next check gathers afresh
    std::vector<CharacterPlane> planes;
    float remaining = dt;
    Vec3 solved = wanted;
    for (int32_t iteration = 0; iteration < std::max(info_.maxCastIterations, 1); ++iteration) {
        buildPlanes(planes, false);
        const size_t before = planes.size();
        for (CharacterProxyListener* l : listeners_) l->processConstraints(*this, planes);
        if (planes.size() > before + static_cast<size_t>(std::max(info_.userPlanes, 0)))
            planes.resize(before + static_cast<size_t>(std::max(info_.userPlanes, 0)));
        solved = solveCharacterVelocity(planes, wanted, remaining, info_.penetrationRecoverySpeed);
        const Vec3 move = mul(solved, remaining);
        const float moveLength = length(move);
        if (!(moveLength > 1e-7f) || !world) break;

        const Vec3 from = getPosition();
        LinearCastInput input;
        input.to = add(from, move);
        // The manifold holds what touches already.
        input.findStartPoints = false;
        castCollector.reset();
        linearCast(*world, *phantom_, input, castCollector, nullptr);
        castCollector.dropRefused();
        const CdPoint* hit = nullptr;
        for (uint32_t i = 0; i < castCollector.getHitCount(); ++i) {
            const CdPoint& p = castCollector.getHit(i);
            if (dot(p.normal, move) < -1e-6f * moveLength) {
                hit = &p;
                break;
            }
        }
        if (!hit) {
            setPosition(input.to);
            break;
        }
        // Stop the keep distance short of the hit, measured along its normal.
        const float closing = -dot(hit->normal, move) / moveLength;
        const float back = info_.keepDistance / std::max(closing, 1e-3f) / moveLength;
        const float fraction = std::clamp(hit->distance - back, 0.0f, 1.0f);
        setPosition(add(from, mul(move, fraction)));
        remaining *= 1.0f - fraction;
        CdPoint contact = *hit;
        contact.distance = info_.keepDistance;
        auto same = [&](const CdPoint& q) { return samePoint(contact, q); };
        auto found = std::find_if(manifold_.begin(), manifold_.end(), same);
        if (found == manifold_.end()) {
            manifold_.push_back(contact);
            for (CharacterProxyListener* l : listeners_) l->contactPointAdded(*this, contact);
        } else {
            *found = contact;
        }
        if (!(remaining > 1e-6f)) break;
    }
    velocity_ = solved;
    pushBodies(dt, gravity, wanted);
}

void CharacterProxy::pushBodies(float dt, const Vec3& gravity, const Vec3& wanted)
{
    for (const CdPoint& p : manifold_) {
        RigidBody* body = simulatedBody(p.objectB);
        if (!body || p.distance - info_.keepDistance > 0.01f) continue;
        ObjectInteraction input;
        input.body = body;
        input.position = p.position;
        input.normal = p.normal;
        input.timestep = dt;
        ObjectInteractionResult result;
        result.impulsePosition = p.position;
        const float approach = dot(sub(wanted, pointVelocity(body, p.position)), p.normal);
        if (approach < 0.0f) result.objectImpulse = mul(p.normal, approach * body->getMass());
        if (dot(p.normal, info_.up) >= maxSlopeCos_)
            result.objectImpulse = add(result.objectImpulse, mul(gravity, info_.characterMass * dt));
        const float strength = info_.characterStrength * dt;
        const float size = length(result.objectImpulse);
        if (size > strength && size > 0.0f) result.objectImpulse = mul(result.objectImpulse, strength / size);
        if (approach >= 0.0f && size == 0.0f) continue;  // no contact push at all
        for (CharacterProxyListener* l : listeners_) l->objectInteraction(*this, input, result);
        if (finiteVec(result.objectImpulse) && length(result.objectImpulse) > 0.0f) {
            body->activate();
            body->applyPointImpulse(result.objectImpulse, result.impulsePosition);
        }
    }
}

}  // namespace phys
