#include "havok/character/CharacterControl.h"

#include <cmath>
#include <cstring>
#include <new>

#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "havok/character/CharacterControlManager.h"
#include "havok/character/CharacterProxyListener.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "model/Obj.h"
#include "system/math/Angle.h"

namespace CharacterOwner {
namespace {
Services gServices;
}
void setServices(const Services& services) { gServices = services; }
const Services& services() { return gServices; }
}  // namespace CharacterOwner

namespace {

using Matrix = float[16];

void identity(float m[16])
{
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Row-vector product a x b.
void multiply(float out[16], const float a[16], const float b[16])
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::memcpy(out, r, sizeof(r));
}

void rotation(float out[16], int axis, float angle)
{
    identity(out);
    const float c = std::cos(angle), s = std::sin(angle);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    out[i * 4 + i] = c;
    out[i * 4 + j] = s;
    out[j * 4 + i] = -s;
    out[j * 4 + j] = c;
}

// The owner's world rotation with the scale taken out; identity without one.
void ownerRotation(Behavior* owner, float r[16])
{
    identity(r);
    const auto& s = CharacterOwner::services();
    if (!owner || !s.worldMatrix || !s.worldMatrix(owner, r)) {
        identity(r);
        return;
    }
    for (int row = 0; row < 3; ++row) {
        float* v = r + row * 4;
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
    }
}

phys::Quat quatFromRows(const float m[16])
{
    // Row-vector rows are the columns of the usual rotation matrix.
    const float r00 = m[0], r01 = m[4], r02 = m[8];
    const float r10 = m[1], r11 = m[5], r12 = m[9];
    const float r20 = m[2], r21 = m[6], r22 = m[10];
    phys::Quat q;
    const float trace = r00 + r11 + r22;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, 0.25f * s};
    } else if (r00 > r11 && r00 > r22) {
        const float s = std::sqrt(1.0f + r00 - r11 - r22) * 2.0f;
        q = {0.25f * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s};
    } else if (r11 > r22) {
        const float s = std::sqrt(1.0f + r11 - r00 - r22) * 2.0f;
        q = {(r01 + r10) / s, 0.25f * s, (r12 + r21) / s, (r02 - r20) / s};
    } else {
        const float s = std::sqrt(1.0f + r22 - r00 - r11) * 2.0f;
        q = {(r02 + r20) / s, (r12 + r21) / s, 0.25f * s, (r10 - r01) / s};
    }
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(l > 0.0f) || !std::isfinite(l)) return {};
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}

phys::Vec3 vec(const float v[4]) { return {v[0], v[1], v[2]}; }
void store(float out[4], const phys::Vec3& v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = 0.0f;
}

// A control's shape about its centre: a capsule along y, a cylinder of
// height h or a sphere.
phys::Shape* makeShape(CharacterControl::ShapeType type, float h, float r)
{
    if (type == CharacterControl::kCapsule) {
        const float s = (h - 2.0f * r) * 0.5f;
        return phys::Shape::createCapsule({0.0f, s, 0.0f}, {0.0f, -s, 0.0f}, r);
    }
    if (type == CharacterControl::kCylinder)
        return phys::Shape::createCylinder({0.0f, h * 0.5f, 0.0f}, {0.0f, -h * 0.5f, 0.0f}, r);
    return phys::Shape::createSphere(r);
}

bool ownerPosition(Behavior* owner, float out[4])
{
    const auto& s = CharacterOwner::services();
    return owner && s.position && s.position(owner, out);
}

}  // namespace

namespace {
void releaseRideCast(RayCastHandle& handle)
{
    if (handle.work) RayCastManager::instance().releaseHandle(&handle);
}
}  // namespace

CharacterControl::~CharacterControl()
{
    releaseRideCast(rideCheck);
    if (proxy && proxyListener) proxy->removeListener(proxyListener);
    delete proxyListener;
    proxyListener = nullptr;
    if (proxy) proxy->removeReference();
    proxy = nullptr;
    releaseCollectors();
    RayCastHandle::markReleased(&rideCheck);
    subControlCount = 0;
}

// ------------------------------------------------------------- creation --

CharacterControl* CharacterControl::create(ShapeType type, Behavior* owner, const float* position, float h, float r,
                                           uint32_t tag, uint32_t layer, uint32_t group, const float* offset,
                                           bool registered)
{
    if (!(r > 0.0f) || (type != kSphere && !(h > 0.0f)) || !position) return nullptr;
    if (type == kCapsule && r > h * 0.5f) r = h * 0.5f;
    CharacterControlManager* manager = CharacterControlManager::getInstance();
    if (!manager || !HavokWorld::getWorld()) return nullptr;
    GlobalLockScope hold;
    CharacterControl* control = manager->createControl();
    if (!control) return nullptr;
    control->shapeType = type;
    control->height = type == kSphere ? 0.0f : h;
    control->radius = r;
    phys::Shape* shape = makeShape(type, h, r);
    if (offset) std::memcpy(control->offsetPosition, offset, sizeof(control->offsetPosition));
    float body[4];
    const float lift = type == kSphere ? r : h * 0.5f;
    for (int i = 0; i < 4; ++i) body[i] = position[i] + control->offsetPosition[i];
    body[1] += lift;
    // The shape passes to the proxy's phantom whether or not that succeeds.
    if (!shape || !control->initialize(shape, owner, position, body, tag, layer, group, registered)) {
        destroy(control);
        return nullptr;
    }
    return control;
}

bool CharacterControl::initialize(phys::Shape* shape, Behavior* ownerIn, const float* ownerPos, const float* body,
                                  uint32_t tag, uint32_t layerIn, uint32_t group, bool registered)
{
    GlobalLockScope hold;
    layer = layerIn;
    systemGroup = group;
    const uint32_t info = (layer & 31u) | (systemGroup << 16);
    if (!createCharacterProxy(shape, body, tag, info)) return false;
    owner = ownerIn;
    const auto& owners = CharacterOwner::services();
    if (owner && owners.entity) RigidBodyUtil::setOwnerBehavior(getCollidable(), owners.entity(owner));
    gravityAcceleration = HavokWorld::getWorld()->getGravity().y * 5.0f;
    std::memset(ownVelocity, 0, sizeof(ownVelocity));
    velocity = ownVelocity;
    std::memcpy(position, ownerPos, sizeof(position));
    bodyPositionFromOwner(bodyPosition, position);
    if (!createCollectors()) return false;
    if (registered) {
        // A full list would leave the control unstepped and unswept: fail.
        if (!CharacterControlManager::getInstance()->addControl(this)) return false;
        state |= kStateRegistered;
    }
    changedShape = nullptr;
    return true;
}

bool CharacterControl::createCharacterProxy(phys::Shape* shape, const float* body, uint32_t tag, uint32_t filterInfo)
{
    phys::World* world = HavokWorld::getWorld();
    phys::Phantom* phantom = phys::Phantom::create(shape, {}, filterInfo);
    shape->removeReference();
    if (!phantom) return false;
    phantom->setName("CharControl::createCharacterProxy");
    RigidBodyUtil::attachUserData(phantom);
    if (RigidBodyUserData* data = RigidBodyUtil::getUserData(phantom)) {
        data->initDefaults();
        data->setField(RigidBodyUserData::kPhantom, 1);
        data->setField(RigidBodyUserData::kProxyTag, tag);
        // A 32-bit word cannot hold the record's address: a marker only;
        // the listener and the collectors carry the control itself.
        data->setField(RigidBodyUserData::kProxyControl, 1);
    }
    world->addPhantom(phantom);
    phys::CharacterProxyInfo info;
    const phys::Vec3 g = world->getGravity();
    const float gl = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    info.up = gl > 0.0f ? phys::Vec3{-g.x / gl, -g.y / gl, -g.z / gl} : phys::Vec3{0.0f, 1.0f, 0.0f};
    info.maxSlope = kMaxSlope;
    info.keepDistance = kKeepDistance;
    info.dynamicFriction = 1.0f;
    info.staticFriction = 0.0f;
    info.userPlanes = kUserPlanes;
    info.shapePhantom = phantom;
    info.position = vec(body);
    proxy = phys::CharacterProxy::create(info);
    phantom->removeReference();  // the world and the proxy hold it
    if (!proxy) {
        world->removePhantom(phantom);
        return false;
    }
    proxyListener = new (std::nothrow) CharacterProxyListener(this);
    if (proxyListener) proxy->addListener(proxyListener);
    return true;
}

namespace {
// At the behavior's position, in its system group, registered.
CharacterControl* createForOwner(CharacterControl::ShapeType type, Behavior* b, float h, float r, uint32_t tag,
                                 uint32_t layer, const float* offset)
{
    float at[4] = {};
    ownerPosition(b, at);
    const auto& s = CharacterOwner::services();
    const uint32_t group = s.systemGroup && b ? s.systemGroup(b) : 0;
    return CharacterControl::create(type, b, at, h, r, tag, layer, group, offset, true);
}
}  // namespace

CharacterControl* CharacterControl::createForBehavior(Behavior* b, float h, float r, float mass, float tuning,
                                                      uint32_t tag, uint32_t layer, const float* offset)
{
    (void)mass, (void)tuning;
    return createForOwner(kCapsule, b, h, r, tag, layer, offset);
}

CharacterControl* CharacterControl::createCylinderForBehavior(Behavior* b, float h, float r, float mass, float tuning,
                                                              uint32_t tag, uint32_t layer, const float* offset)
{
    (void)mass, (void)tuning;
    return createForOwner(kCylinder, b, h, r, tag, layer, offset);
}

CharacterControl* CharacterControl::createSphereForBehavior(Behavior* b, float r, float mass, float tuning,
                                                            uint32_t tag, uint32_t layer, const float* offset)
{
    (void)mass, (void)tuning;
    return createForOwner(kSphere, b, 0.0f, r, tag, layer, offset);
}

namespace {
CharacterControl* addSub(CharacterControl* parent, CharacterControl::ShapeType type, Behavior* owner,
                         const float* position, float h, float r, uint32_t tag, uint32_t layer, uint32_t group,
                         const float* offset)
{
    if (!parent || !parent->isRegistered()) return nullptr;
    // The list takes no ninth entry: refuse before anything is made.
    if (parent->subControlCount >= CharacterControl::kMaxSubControls) return nullptr;
    CharacterControl* sub = CharacterControl::create(type, owner, position, h, r, tag, layer, group, offset, false);
    if (!sub) return nullptr;
    sub->gravityOff = 1;
    sub->velocity[1] = 0.0f;
    parent->subControls[parent->subControlCount++] = sub;
    return sub;
}
}  // namespace

CharacterControl* CharacterControl::addSubCapsule(CharacterControl* parent, Behavior* owner, const float* position,
                                                  float h, float r, float mass, float tuning, uint32_t tag,
                                                  uint32_t layer, uint32_t group, const float* offset)
{
    (void)mass, (void)tuning;
    return addSub(parent, kCapsule, owner, position, h, r, tag, layer, group, offset);
}

CharacterControl* CharacterControl::addSubCylinder(CharacterControl* parent, Behavior* owner, const float* position,
                                                   float h, float r, float mass, float tuning, uint32_t tag,
                                                   uint32_t layer, uint32_t group, const float* offset)
{
    (void)mass, (void)tuning;
    return addSub(parent, kCylinder, owner, position, h, r, tag, layer, group, offset);
}

CharacterControl* CharacterControl::addSubSphere(CharacterControl* parent, Behavior* owner, const float* position,
                                                 float r, float mass, float tuning, uint32_t tag, uint32_t layer,
                                                 uint32_t group, const float* offset)
{
    (void)mass, (void)tuning;
    return addSub(parent, kSphere, owner, position, 0.0f, r, tag, layer, group, offset);
}

void CharacterControl::destroy(CharacterControl* control)
{
    if (!control) return;
    for (uint32_t i = 0; i < control->subControlCount; ++i) destroy(control->subControls[i]);
    control->subControlCount = 0;
    {
        GlobalLockScope hold;
        if (control->proxy) {
            phys::Phantom* phantom = control->proxy->getShapePhantom();
            if (phantom && phantom->getWorld()) phantom->getWorld()->removePhantom(phantom);
            if (control->proxyListener) control->proxy->removeListener(control->proxyListener);
            control->proxy->removeReference();
            control->proxy = nullptr;
        }
    }
    delete control;
}

// ------------------------------------------------------------ placement --

// The owner-to-body vector: the offset lifted by half the height (the
// radius for a sphere) and the keep distance, turned by the owner.
void CharacterControl::ownerToBody(float out[3]) const
{
    const float lift = (shapeType == kSphere ? radius : height * 0.5f) + getKeepDistance();
    float r[16];
    ownerRotation(owner, r);
    const float v[3] = {offsetPosition[0], offsetPosition[1] + lift, offsetPosition[2]};
    for (int j = 0; j < 3; ++j) out[j] = v[0] * r[j] + v[1] * r[4 + j] + v[2] * r[8 + j];
}

void CharacterControl::bodyPositionFromOwner(float out[4], const float ownerPos[4]) const
{
    WorldLockGuard hold;
    float d[3];
    ownerToBody(d);
    for (int j = 0; j < 3; ++j) out[j] = ownerPos[j] + d[j];
    out[3] = ownerPos[3];
}

void CharacterControl::ownerPositionFromBody(float out[4], const float body[4]) const
{
    WorldLockGuard hold;
    float d[3];
    ownerToBody(d);
    for (int j = 0; j < 3; ++j) out[j] = body[j] - d[j];
    out[3] = body[3];
}

void CharacterControl::getOwnerPosition(float out[4]) const
{
    WorldLockGuard hold;
    float body[4];
    getBodyPosition(body);
    ownerPositionFromBody(out, body);
}

void CharacterControl::getBodyPosition(float out[4]) const
{
    WorldLockGuard hold;
    if (proxy) store(out, proxy->getPosition());
    else std::memset(out, 0, sizeof(float) * 4);
}

void CharacterControl::setBodyPosition(const float body[4])
{
    GlobalLockScope hold;
    if (proxy) proxy->setPosition(vec(body));
}

phys::Transform CharacterControl::getBodyTransform() const
{
    WorldLockGuard hold;
    return proxy ? proxy->getShapePhantom()->getTransform() : phys::Transform{};
}

void CharacterControl::setBodyTransform(const phys::Transform& transform)
{
    GlobalLockScope hold;
    if (proxy) proxy->getShapePhantom()->setTransform(transform);
}

phys::Phantom* CharacterControl::getCollidable() const { return proxy ? proxy->getShapePhantom() : nullptr; }
phys::Shape* CharacterControl::getShape() const { return proxy ? proxy->getShapePhantom()->getShape() : nullptr; }

void CharacterControl::setPosition(const float ownerPos[4], bool zeroVelocity)
{
    if (zeroVelocity) std::memset(velocity, 0, sizeof(float) * 4);
    GlobalLockScope hold;
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->setPosition(ownerPos, true);
    float body[4];
    bodyPositionFromOwner(body, ownerPos);
    setBodyPosition(body);
    std::memcpy(bodyPosition, body, sizeof(bodyPosition));
    std::memcpy(position, ownerPos, sizeof(position));
    std::memcpy(currentPosition, ownerPos, sizeof(currentPosition));
}

void CharacterControl::setTransform(const float ownerPos[4], const float matrix[16])
{
    GlobalLockScope hold;
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->setTransform(ownerPos, matrix);
    float body[4];
    bodyPositionFromOwner(body, ownerPos);
    setBodyTransform({vec(body), quatFromRows(matrix)});
    std::memcpy(bodyPosition, body, sizeof(bodyPosition));
    std::memcpy(position, ownerPos, sizeof(position));
}

void CharacterControl::syncFromBody()
{
    getBodyPosition(bodyPosition);
    ownerPositionFromBody(position, bodyPosition);
}

void CharacterControl::enable()
{
    flags &= ~kFlagDisabled;
    if (owner) {
        float m[16], r[16], base[16], w[16];
        identity(m);
        float angles[3] = {};
        const auto& s = CharacterOwner::services();
        if (s.angles) s.angles(owner, angles);
        for (int axis : {2, 1, 0})
            if (angles[axis] != 0.0f) {
                rotation(r, axis, angles[axis]);
                multiply(m, r, m);
            }
        if (!s.baseMatrix || !s.baseMatrix(owner, base)) identity(base);
        multiply(w, m, base);
        float at[4] = {};
        ownerPosition(owner, at);
        setTransform(at, w);
        std::memcpy(previousPosition, at, sizeof(at));
        std::memcpy(currentPosition, at, sizeof(at));
    }
    GlobalLockScope hold;
    savedLayer = layer;
    setCollisionFilterInfo((systemGroup << 16) | (layer & 31u));
    std::memset(velocity, 0, sizeof(float) * 4);
    velocityGain = 1.0f;
    writeBack = 1;
    maxSpeed = 1000.0f;
    maxAcceleration = 1000.0f;
    unwalkableSupportCount = airborneCount = 0;
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->enable();
}

void CharacterControl::disable()
{
    flags |= kFlagDisabled;
    releaseRideCast(rideCheck);
    GlobalLockScope hold;
    setCollisionFilterInfo((systemGroup << 16) | kNoCollisionLayer);
    std::memset(velocity, 0, sizeof(float) * 4);
    writeBack = 0;
    unwalkableSupportCount = airborneCount = 0;
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->disable();
}

void CharacterControl::setCollisionEnable(bool on)
{
    if ((collisionEnabled != 0) == on) return;
    collisionEnabled = on;
    if (!on) {
        savedLayer = layer;
        setCollisionLayer(kNoCollisionLayer);
    } else {
        setCollisionLayer(savedLayer);
    }
}

void CharacterControl::disableRideCheck()
{
    releaseRideCast(rideCheck);
    flags |= kFlagRideCheckOff;
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->disableRideCheck();
}

void CharacterControl::enableRideCheck()
{
    flags &= ~kFlagRideCheckOff;
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->enableRideCheck();
}

// ------------------------------------------------------------- velocity --

void CharacterControl::setVelocity(const float v[4]) { std::memcpy(velocity, v, sizeof(float) * 4); }
void CharacterControl::setHorizontalVelocity(const float v[4]) { velocity[0] = v[0], velocity[2] = v[2]; }
void CharacterControl::addHorizontalVelocity(const float v[4]) { velocity[0] += v[0], velocity[2] += v[2]; }
void CharacterControl::clearVelocity() { std::memset(velocity, 0, sizeof(float) * 4); }
void CharacterControl::clearHorizontalVelocity() { velocity[0] = velocity[2] = 0.0f; }

void CharacterControl::setGravityEnable(bool on)
{
    if ((gravityOff == 0) == on) return;
    gravityOff = !on;
    if (!on) velocity[1] = 0.0f;
}

void CharacterControl::getFrameDisplacement(float out[4]) const
{
    for (int i = 0; i < 4; ++i) out[i] = currentPosition[i] - previousPosition[i];
}

void CharacterControl::setOffsetPosition(const float v[4]) { std::memcpy(offsetPosition, v, sizeof(offsetPosition)); }
void CharacterControl::setOffsetRotation(const float v[4]) { std::memcpy(offsetRotation, v, sizeof(offsetRotation)); }
void CharacterControl::clearOffsetRotation() { std::memset(offsetRotation, 0, sizeof(offsetRotation)); }

// ----------------------------------------------------------- shape size --

void CharacterControl::setRadius(float r)
{
    if (r == radius || !(r > 0.0f)) return;
    GlobalLockScope hold;
    phys::Shape* shape = getShape();
    if (!shape) return;
    if (shapeType == kSphere) {
        float body[4];
        getBodyPosition(body);
        body[1] += r - radius;
        setBodyPosition(body);
        radius = r;
        shape->resize({}, {}, r);
    } else if (shapeType == kCylinder) {
        radius = r;
        shape->resize(shape->getPointA(), shape->getPointB(), r);
    } else {
        if (!(r < height * 0.5f)) return;
        radius = r;
        const float s = height * 0.5f - r;
        shape->resize({0.0f, s, 0.0f}, {0.0f, -s, 0.0f}, r);
    }
    changedShape = shape;
}

void CharacterControl::moveBodyForHeight(float delta)
{
    // The foot stays: the body moves by half the change in the owner's frame.
    float base[16];
    const auto& s = CharacterOwner::services();
    if (!owner || !s.baseMatrix || !s.baseMatrix(owner, base)) identity(base);
    float body[4];
    getBodyPosition(body);
    const float half = delta * 0.5f;
    for (int j = 0; j < 3; ++j) body[j] += half * base[4 + j];
    setBodyPosition(body);
}

void CharacterControl::setHeight(float h)
{
    if (h == height || !(h > 0.0f) || shapeType == kSphere) return;
    GlobalLockScope hold;
    phys::Shape* shape = getShape();
    if (!shape) return;
    if (shapeType == kCapsule) {
        if (h * 0.5f < radius) h = 2.0f * radius + 0.01f;
        moveBodyForHeight(h - height);
        height = h;
        if (!(2.0f * radius < height)) height = h + 0.01f;
        const float s = height * 0.5f - radius;
        shape->resize({0.0f, s, 0.0f}, {0.0f, -s, 0.0f}, radius);
    } else {
        moveBodyForHeight(h - height);
        height = h;
        shape->resize({0.0f, h * 0.5f, 0.0f}, {0.0f, -h * 0.5f, 0.0f}, radius);
    }
    changedShape = shape;
}

void CharacterControl::setRadiusAndHeight(float r, float h)
{
    if (r >= radius) {
        setHeight(h);
        setRadius(r);
    } else {
        setRadius(r);
        setHeight(h);
    }
}

void CharacterControl::applyShapeChange()
{
    if (!changedShape) return;
    reinsertWithShape(changedShape);
    changedShape = nullptr;
}

void CharacterControl::reinsertWithShape(phys::Shape* shape)
{
    GlobalLockScope hold;
    phys::Phantom* phantom = getCollidable();
    // The kit's shapes change in place, so the phantom keeps its shape:
    // taking it out and in makes the world see the new size.
    if (!phantom || shape != phantom->getShape()) return;
    phys::World* world = phantom->getWorld();
    if (!world) return;
    phantom->addReference();
    world->removePhantom(phantom);
    world->addPhantom(phantom);
    phantom->removeReference();
}

// --------------------------------------------------------------- filter --

void CharacterControl::setCollisionFilterInfo(uint32_t info)
{
    GlobalLockScope hold;
    if (phys::Phantom* phantom = getCollidable()) {
        phantom->setFilterInfo(info);
        if (phantom->getWorld()) phantom->getWorld()->updateFilter(phantom);
    }
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->setCollisionFilterInfo(info);
}

uint32_t CharacterControl::getCollisionFilterInfo() const
{
    WorldLockGuard hold;
    phys::Phantom* phantom = getCollidable();
    return phantom ? phantom->getFilterInfo() : 0;
}

void CharacterControl::setLayerAndGroup(uint32_t l, uint32_t group)
{
    layer = l;
    setCollisionFilterInfo((l & 31u) | (group << 16));
}

void CharacterControl::setCollisionLayer(uint32_t l)
{
    GlobalLockScope hold;
    layer = l;
    setCollisionFilterInfo((getCollisionFilterInfo() & ~31u) + (l & 31u));
}

void CharacterControl::setSystemGroup(uint32_t group)
{
    systemGroup = group;
    {
        GlobalLockScope hold;
        if (phys::Phantom* phantom = getCollidable()) {
            phantom->setFilterInfo((phantom->getFilterInfo() & 0xFFFFu) | (group << 16));
            if (phantom->getWorld()) phantom->getWorld()->updateFilter(phantom);
        }
    }
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->setSystemGroup(group);
}

// -------------------------------------------------------------- records --

template <class Change>
void CharacterControl::changeRecord(uint32_t field, bool refilter, Change change)
{
    {
        GlobalLockScope hold;
        phys::Phantom* phantom = getCollidable();
        RigidBodyUserData* data = phantom ? RigidBodyUtil::getUserData(phantom) : nullptr;
        if (data) {
            change(*data, field);
            if (refilter && phantom->getWorld()) phantom->getWorld()->updateFilter(phantom);
        }
    }
    if (refilter)
        for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->changeRecord(field, refilter, change);
}

uint32_t CharacterControl::readField(uint32_t field) const
{
    WorldLockGuard hold;
    phys::Phantom* phantom = getCollidable();
    RigidBodyUserData* data = phantom ? RigidBodyUtil::getUserData(phantom) : nullptr;
    return data ? data->getField(field) : 0;
}

namespace {
auto orBits(uint32_t bits)
{
    return [bits](RigidBodyUserData& d, uint32_t f) { d.orField(f, bits); };
}
auto clearBits(uint32_t bits)
{
    return [bits](RigidBodyUserData& d, uint32_t f) { d.clearFieldBits(f, bits); };
}
auto setValue(uint32_t value)
{
    return [value](RigidBodyUserData& d, uint32_t f) { d.setField(f, value); };
}
}  // namespace

void CharacterControl::setVersusFilterEnable(bool on)
{
    if (on) changeRecord(0, true, orBits(RigidBodyUserData::kFlagVersusOn));
    else changeRecord(0, true, clearBits(RigidBodyUserData::kFlagVersusOn));
}
void CharacterControl::addUserFlags(uint32_t bits) { changeRecord(0, true, orBits(bits)); }
void CharacterControl::removeUserFlags(uint32_t bits) { changeRecord(0, true, clearBits(bits)); }
void CharacterControl::addAttribute(uint32_t bits) { changeRecord(1, true, orBits(bits)); }
void CharacterControl::removeAttribute(uint32_t bits) { changeRecord(1, true, clearBits(bits)); }
void CharacterControl::setAttribute(uint32_t value) { changeRecord(1, true, setValue(value)); }
void CharacterControl::addVersusFilter(uint32_t bits)
{
    changeRecord(2, true, [bits](RigidBodyUserData& d, uint32_t f) {
        d.orField(RigidBodyUserData::kFlags, RigidBodyUserData::kFlagVersusOn);
        d.orField(f, bits);
    });
}
void CharacterControl::removeVersusFilter(uint32_t bits)
{
    changeRecord(2, true, [bits](RigidBodyUserData& d, uint32_t f) {
        d.orField(RigidBodyUserData::kFlags, RigidBodyUserData::kFlagVersusOn);
        d.clearFieldBits(f, bits);
    });
}
void CharacterControl::setUserDataField3(uint32_t value) { changeRecord(3, true, setValue(value)); }
void CharacterControl::addUserDataField3Bits(uint32_t bits) { changeRecord(3, true, orBits(bits)); }
void CharacterControl::removeUserDataField3Bits(uint32_t bits) { changeRecord(3, true, clearBits(bits)); }
void CharacterControl::setUserDataField7(uint32_t value) { changeRecord(7, false, setValue(value)); }
void CharacterControl::addFlagValue(uint32_t bits) { changeRecord(10, true, orBits(bits)); }
void CharacterControl::removeFlagValue(uint32_t bits) { changeRecord(10, true, clearBits(bits)); }

// ------------------------------------------------------- kit parameters --

namespace {
template <class Change>
void changeInfo(phys::CharacterProxy* proxy, Change change)
{
    if (!proxy) return;
    GlobalLockScope hold;
    phys::CharacterProxyInfo info;
    proxy->getInfo(info);
    change(info);
    proxy->updateFromInfo(info);
}
template <class Read>
float readInfo(const phys::CharacterProxy* proxy, Read read)
{
    if (!proxy) return 0.0f;
    WorldLockGuard hold;
    phys::CharacterProxyInfo info;
    proxy->getInfo(info);
    return read(info);
}
}  // namespace

void CharacterControl::setCharacterMass(float m)
{
    changeInfo(proxy, [m](phys::CharacterProxyInfo& i) { i.characterMass = m; });
}
float CharacterControl::getCharacterMass() const
{
    return readInfo(proxy, [](const phys::CharacterProxyInfo& i) { return i.characterMass; });
}
void CharacterControl::setCharacterStrength(float f)
{
    changeInfo(proxy, [f](phys::CharacterProxyInfo& i) { i.characterStrength = f; });
}
float CharacterControl::getCharacterStrength() const
{
    return readInfo(proxy, [](const phys::CharacterProxyInfo& i) { return i.characterStrength; });
}
float CharacterControl::getKeepDistance() const
{
    return readInfo(proxy, [](const phys::CharacterProxyInfo& i) { return i.keepDistance; });
}
void CharacterControl::setMaxSlope(float angle)
{
    changeInfo(proxy, [angle](phys::CharacterProxyInfo& i) { i.maxSlope = angle; });
}
void CharacterControl::setUp(const float v[4])
{
    const phys::Vec3 up = vec(v);
    changeInfo(proxy, [up](phys::CharacterProxyInfo& i) { i.up = up; });
}

// -------------------------------------------------------------- results --

void CharacterControl::forceSupported()
{
    if (state & kStateSurfaceValid) surface.supportedState = phys::SurfaceInfo::SUPPORTED;
}

uint32_t CharacterControl::getSupportState() const
{
    if (!(state & kStateSurfaceValid)) return 3;
    switch (surface.supportedState) {
    case phys::SurfaceInfo::SUPPORTED: return 0;
    case phys::SurfaceInfo::UNSUPPORTED: return 1;
    default: return 2;
    }
}

bool CharacterControl::getGroundNormal(float out[4]) const
{
    if ((state & kStateSurfaceValid) && surface.supportedState != phys::SurfaceInfo::UNSUPPORTED) {
        store(out, surface.surfaceNormal);
        return true;
    }
    out[0] = 0.0f, out[1] = 1.0f, out[2] = 0.0f, out[3] = 0.0f;
    return false;
}

Entity* CharacterControl::getRideEntity() const { return rideBody ? RigidBodyUtil::getOwnerEntity(rideBody) : nullptr; }

cParts* CharacterControl::getRideParts() const
{
    Entity* entity = getRideEntity();
    Behavior* behavior = entity ? PhysicsOwner::behaviorOfEntity(entity) : nullptr;
    const auto& s = CharacterOwner::services();
    cModelBase* model = behavior && s.model ? s.model(behavior) : nullptr;
    if (!model) return nullptr;
    const int32_t index = RigidBodyUtil::getPartsIndex(rideBody);
    const uint32_t low = static_cast<uint32_t>(index) & 0xFFFFu;
    if (low == 0xFFFFu || low == 4095u) return nullptr;
    return model->getParts(index);
}

// ----------------------------------------------------------- collectors --

bool CharacterControl::createCollectors()
{
    castCollector = new (std::nothrow) CharacterControlPointCollector();
    startPointCollector = new (std::nothrow) CharacterControlPointCollector();
    if (castCollector && startPointCollector) return true;
    releaseCollectors();
    return false;
}

void CharacterControl::releaseCollectors()
{
    delete castCollector;
    delete startPointCollector;
    castCollector = startPointCollector = nullptr;
}

void CharacterControl::setCollectors(CharacterControlPointCollector* cast, CharacterControlPointCollector* start)
{
    if (cast) {
        delete castCollector;
        castCollector = cast;
    }
    if (start) {
        delete startPointCollector;
        startPointCollector = start;
    }
}

void CharacterControl::resetCollectors()
{
    if (castCollector) castCollector->reset();
    if (startPointCollector) startPointCollector->reset();
    for (uint32_t i = 0; i < subControlCount; ++i) subControls[i]->resetCollectors();
}

// ----------------------------------------------------------------- step --

namespace {

// Rx x Ry x Rz of three angles, a factor with angle 0 left out.
void eulerMatrix(float out[16], const float angles[3])
{
    identity(out);
    for (int axis = 0; axis < 3; ++axis) {
        if (angles[axis] == 0.0f) continue;
        float r[16];
        rotation(r, axis, angles[axis]);
        multiply(out, out, r);
    }
}

bool baseMatrixOf(Behavior* owner, float m[16])
{
    const auto& s = CharacterOwner::services();
    identity(m);
    if (owner && s.baseMatrix && s.baseMatrix(owner, m)) return true;
    identity(m);
    return false;
}

// A direction through the rotation rows of a row-vector matrix; the
// translation row is never added to a velocity.
void direction(float out[3], const float v[3], const float m[16])
{
    float r[3];
    for (int j = 0; j < 3; ++j) r[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j];
    std::memcpy(out, r, sizeof(r));
}

// The same direction through the inverse of the rotation part.
void inverseDirection(float out[3], const float v[3], const float m[16])
{
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 1e-12f)) {
        std::memcpy(out, v, sizeof(float) * 3);
        return;
    }
    const float inv[16] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det, 0,
                           (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det, 0,
                           (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det, 0,
                           0, 0, 0, 1};
    direction(out, v, inv);
}

float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The rotation of a part's world matrix rebuilt from its Euler angles: the
// rows normalised (scale taken out), decomposed, then Rx x Ry x Rz.
void partRotation(float out[16], const Hw::cMatrix& world)
{
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        const float l = length3(world.m[i]);
        for (int j = 0; j < 3; ++j) r[i][j] = l > 0.0f ? world.m[i][j] / l : (i == j ? 1.0f : 0.0f);
    }
    // Rx x Ry x Rz in row-vector form: r[0][2] = -sin y.
    const float angles[3] = {std::atan2(r[1][2], r[2][2]), SafeAsin(-r[0][2]), std::atan2(r[0][1], r[0][0])};
    eulerMatrix(out, angles);
}

// A support point a character may stand on: an entity off the character
// layers, not flagged unwalkable, whose normal points up enough.
bool walkable(const phys::CdPoint& point, const phys::Vec3& down)
{
    const phys::WorldObject* object = point.objectB;
    if (!object || !object->isEntity()) return false;
    if (RigidBodyUtil::getFlagValue(object) & 0x40u) return false;
    const uint32_t layer = object->getFilterInfo() & 31u;
    if (layer == 5 || layer == 6 || layer == 7) return false;
    return down.x * point.normal.x + down.y * point.normal.y + down.z * point.normal.z < -0.08f;
}

}  // namespace

void CharacterControl::update(float dt, float invDt)
{
    if (!owner || (flags & kFlagDisabled)) return;
    std::memcpy(previousPosition, currentPosition, sizeof(previousPosition));
    float target[4];
    if (!ownerPosition(owner, target)) std::memcpy(target, position, sizeof(target));
    integrate(target, dt, invDt);
    syncFromBody();
    const auto& s = CharacterOwner::services();
    cModelBase* model = s.model ? s.model(owner) : nullptr;
    if (heightFromParts && model) {
        const cParts* a = model->getParts(heightPartA);
        const cParts* b = model->getParts(heightPartB);
        if (a && b) {
            const float d[3] = {a->worldMatrix.m[3][0] - b->worldMatrix.m[3][0],
                                a->worldMatrix.m[3][1] - b->worldMatrix.m[3][1],
                                a->worldMatrix.m[3][2] - b->worldMatrix.m[3][2]};
            setHeight(length3(d));
        }
    }
    float p[4];
    getOwnerPosition(p);
    for (uint32_t i = 0; i < subControlCount; ++i) {
        CharacterControl* sub = subControls[i];
        if (!sub->owner || (sub->flags & kFlagDisabled)) continue;
        sub->integrate(p, dt, invDt);
        sub->syncFromBody();
    }
    float m[16], o[16], w[16];
    const cParts* part = rotationFromPart && model ? model->getParts(rotationPart) : nullptr;
    if (part) {
        partRotation(m, part->worldMatrix);
    } else {
        float angles[3] = {};
        if (!s.angles || !s.angles(owner, angles)) std::memset(angles, 0, sizeof(angles));
        float base[16];
        eulerMatrix(m, angles);
        baseMatrixOf(owner, base);
        multiply(m, m, base);
    }
    eulerMatrix(o, offsetRotation);
    multiply(w, o, m);
    setTransform(p, w);
    if (writeBack) {
        if (s.setPosition) s.setPosition(owner, p);
        std::memcpy(currentPosition, p, sizeof(currentPosition));
        if (auto* full = dynamic_cast<cModel*>(model)) full->requestPartsUpdate();
    }
    state |= kStateSurfaceValid;
}

void CharacterControl::integrate(const float target[4], float dt, float invDt)
{
    if (!owner || !proxy || !castCollector || !startPointCollector) return;
    if (changedShape) {
        reinsertWithShape(changedShape);
        changedShape = nullptr;
    }
    float goal[4];
    bodyPositionFromOwner(goal, target);
    float d[3];
    for (int j = 0; j < 3; ++j) d[j] = goal[j] - bodyPosition[j];

    GlobalLockScope hold;
    phys::Vec3 down = proxy->getUp();
    {
        const float l = std::sqrt(down.x * down.x + down.y * down.y + down.z * down.z);
        down = l > 0.0f ? phys::Vec3{-down.x / l, -down.y / l, -down.z / l} : phys::Vec3{0.0f, -1.0f, 0.0f};
    }
    if (!gravityOff) velocity[1] += gravityAcceleration * dt * dt;
    float e[3];
    for (int j = 0; j < 3; ++j) e[j] = d[j] + pushDisplacement[j];
    const float decay = std::exp(-pushDecay * dt);
    for (float& v : pushDisplacement) v *= decay;

    float base[16];
    const bool ownerFrame = velocityInOwnerFrame != 0;
    if (ownerFrame) baseMatrixOf(owner, base);
    float V[3];
    if (!ownerFrame) {
        for (int j = 0; j < 3; ++j) V[j] = (e[j] + velocity[j]) * 3600.0f * dt;
    } else {
        float v[3];
        direction(v, velocity, base);
        for (int j = 0; j < 3; ++j) V[j] = (e[j] + v[j]) * invDt;
    }
    velocity[0] = velocity[2] = 0.0f;

    proxy->checkSupportWithCollector(down, surface, *startPointCollector);
    if (surface.supportedState == phys::SurfaceInfo::SUPPORTED) {
        bool any = false;
        {
            WorldLockGuard world;
            const phys::CdPoint* points = startPointCollector->getHits();
            for (uint32_t i = 0; i < startPointCollector->getHitCount() && !any; ++i) any = walkable(points[i], down);
        }
        if (any) {
            unwalkableSupportCount = 0;
        } else {
            ++unwalkableSupportCount;
            surface.supportedState = phys::SurfaceInfo::UNSUPPORTED;
            surface.surfaceNormal = {};
            surface.surfaceVelocity = {};
        }
    } else {
        unwalkableSupportCount = 0;
    }

    if (surface.supportedState == phys::SurfaceInfo::SUPPORTED) {
        airborneCount = 0;
        if (!ownerFrame) {
            if (V[1] < 0.0f) V[1] = 0.0f, velocity[1] = 0.0f;
        } else {
            float local[3];
            inverseDirection(local, V, base);
            if (local[1] < 0.0f) {
                local[1] = 0.0f;
                direction(V, local, base);
                velocity[1] = 0.0f;
            }
        }
        const phys::Vec3& sv = surface.surfaceVelocity;
        V[0] += sv.x, V[1] += sv.y, V[2] += sv.z;
    } else {
        ++airborneCount;
        if (state & kStateRiding)
            for (int j = 0; j < 3; ++j) V[j] += rideVelocity[j];
        if (stickToGround) {
            V[1] -= length3(V);
            velocity[1] = 0.0f;
        }
    }

    const float speed = length3(V);
    float D[3];
    for (int j = 0; j < 3; ++j) {
        const float vc = speed > maxSpeed && speed > 0.0f ? V[j] * (maxSpeed / speed) : V[j];
        D[j] = (vc - V[j]) * invDt;
    }
    const float q = maxAcceleration > 0.0f ? length3(D) / maxAcceleration : 0.0f;
    float k = velocityGain * dt;
    if (q > 1.0f) k /= q;
    for (int j = 0; j < 3; ++j) V[j] += D[j] * k;

    proxy->setLinearVelocity({V[0], V[1], V[2]});
    castCollector->reset();
    startPointCollector->reset();
    proxy->integrateWithCollectors(dt, HavokWorld::getWorld()->getGravity(), *castCollector, *startPointCollector);
}

// --------------------------------------------------------- shape checks --

phys::Shape* CharacterControl::createShapeCopy(bool expanded) const
{
    float r = radius, h = height;
    if (expanded) {
        const float k = getKeepDistance();
        r += k;
        h += 2.0f * k;
    }
    return makeShape(shapeType, h, r);
}

bool CharacterControl::checkClosestPoints(const float ownerPos[4], float* out, bool expanded,
                                          phys::CdPointCollector* collector) const
{
    if (!proxy) return false;
    GlobalLockScope hold;
    phys::Shape* shape = createShapeCopy(expanded);
    if (!shape) return false;
    phys::Phantom* phantom = phys::Phantom::create(shape, {}, getCollisionFilterInfo());
    shape->removeReference();
    if (!phantom) return false;
    phantom->setName("CharacterControl::checkClosestPoints");
    float p[4];
    bodyPositionFromOwner(p, ownerPos);
    if (expanded) p[1] -= getKeepDistance();
    phantom->setTransform({vec(p), {}});
    phys::CdPointCollector local;
    phys::CdPointCollector& hits = collector ? *collector : local;
    RayCastWork::worldGetClosestPoints(*phantom, RayCastWork::getWorldTolerance(), hits);
    const uint32_t n = hits.getHitCount();
    float sum[3] = {};
    for (uint32_t i = 0; i < n; ++i) {
        phys::CdPoint& point = hits.getHit(i);
        point.position = {point.position.x + point.normal.x * point.distance,
                          point.position.y + point.normal.y * point.distance,
                          point.position.z + point.normal.z * point.distance};
        point.normal = {-point.normal.x, -point.normal.y, -point.normal.z};
        sum[0] += point.normal.x * point.distance;
        sum[1] += point.normal.y * point.distance;
        sum[2] += point.normal.z * point.distance;
    }
    if (n && out)
        for (int j = 0; j < 3; ++j) out[j] = ownerPos[j] + sum[j];
    phantom->removeReference();
    return n != 0;
}

bool CharacterControl::checkLinearCast(const float displacement[4], float* out, bool expanded,
                                       phys::CdPointCollector* collector, float tolerance) const
{
    (void)tolerance;
    if (!proxy) return false;
    GlobalLockScope hold;
    phys::Shape* shape = createShapeCopy(expanded);
    if (!shape) return false;
    phys::Phantom* phantom = phys::Phantom::create(shape, proxy->getShapePhantom()->getTransform(),
                                                   getCollisionFilterInfo());
    shape->removeReference();
    if (!phantom) return false;
    phantom->setName("CharacterControl::checkLinearCast");
    const phys::Vec3 start = phantom->getTransform().position;
    const phys::Vec3 end{start.x + displacement[0], start.y + displacement[1], start.z + displacement[2]};
    phys::LinearCastInput input;
    input.to = end;
    input.maxExtraPenetration = 1.1920929e-7f;
    input.startPointTolerance = 1.1920929e-7f;
    phys::CdPointCollector local;
    phys::CdPointCollector& hits = collector ? *collector : local;
    RayCastWork::worldLinearCast(*phantom, input, hits, nullptr);
    const bool hit = hits.getHitCount() != 0;
    float f = 1.0f;
    if (hit) {
        hits.sortHits();
        f = hits.getHits()[0].distance;
    }
    if (out) {
        const float at[4] = {start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f,
                             start.z + (end.z - start.z) * f, 0.0f};
        ownerPositionFromBody(out, at);
    }
    phantom->removeReference();
    return hit;
}

bool CharacterControl::checkMove(const float displacement[4], float dt) const
{
    if (!proxy) return false;
    GlobalLockScope hold;
    float m[3] = {velocity[0] * dt, velocity[1] * dt + gravityAcceleration * dt * dt, velocity[2] * dt};
    float base[16];
    baseMatrixOf(owner, base);
    if (velocityInOwnerFrame) direction(m, m, base);
    const float total[4] = {m[0] + displacement[0], m[1] + displacement[1], m[2] + displacement[2], 0.0f};
    const uint32_t own = getVersusFilter();
    phys::CdPointCollector hits;
    if (!checkLinearCast(total, nullptr, true, &hits, 0.01f)) return false;
    const float slope = std::acos(proxy->getMaxSlopeCosine());
    const float limit = 1.5707964f - slope;
    const float upDirection[3] = {0.0f, 1.0f, 0.0f};
    float up[3];
    direction(up, upDirection, base);
    for (uint32_t i = 0; i < hits.getHitCount(); ++i) {
        const phys::CdPoint& point = hits.getHits()[i];
        const phys::WorldObject* object = point.objectB;
        if (!object || !object->isEntity() || (RigidBodyUtil::getFlagValue(object) & 0x40u)) continue;
        const uint32_t layer = object->getFilterInfo() & 31u;
        if (layer == 5 || layer == 6 || layer == 7) continue;
        const RigidBodyUserData* data = RigidBodyUtil::getUserData(object);
        const uint32_t other = data ? data->getField(RigidBodyUserData::kVersusFilter) : 0;
        if (own && other && !(own & other)) continue;
        const float n[3] = {point.normal.x, point.normal.y, point.normal.z};
        if (!velocityInOwnerFrame) {
            if (!(n[1] > 0.0f)) continue;
            const float horizontal = std::sqrt(n[0] * n[0] + n[2] * n[2]);
            if (horizontal == 0.0f) return true;
            if (SafeAcos(horizontal / length3(n)) > limit) return true;
        } else {
            float local[3];
            inverseDirection(local, n, base);
            if (!(local[1] > 0.0f)) continue;
            const float d = (n[0] * up[0] + n[1] * up[1] + n[2] * up[2]) / (length3(n) * length3(up));
            if (SafeAcos(d) < slope) return true;
        }
    }
    return false;
}

bool CharacterControl::hasContactWith(const Entity* entity) const
{
    if (!startPointCollector || !entity) return false;
    WorldLockGuard hold;
    for (uint32_t i = 0; i < startPointCollector->getHitCount(); ++i) {
        const phys::WorldObject* object = startPointCollector->getHits()[i].objectB;
        if (object && object->isEntity() && RigidBodyUtil::getOwnerEntity(object) == entity) return true;
    }
    return false;
}

bool CharacterControl::isTouchingBehavior(const Behavior* behavior, bool checkAngle) const
{
    if (!behavior || !startPointCollector) return false;
    float base[16];
    baseMatrixOf(owner, base);
    float o[4];
    getOwnerPosition(o);
    const float unitUp[3] = {0.0f, 1.0f, 0.0f};
    float up[3];
    direction(up, unitUp, base);
    float ol[3];
    const float ot[3] = {o[0] - base[12], o[1] - base[13], o[2] - base[14]};
    inverseDirection(ol, ot, base);
    WorldLockGuard hold;
    for (uint32_t i = 0; i < startPointCollector->getHitCount(); ++i) {
        const phys::CdPoint& point = startPointCollector->getHits()[i];
        const float pt[3] = {point.position.x - base[12], point.position.y - base[13], point.position.z - base[14]};
        float pl[3];
        inverseDirection(pl, pt, base);
        if (!(pl[1] - ol[1] > 0.01f)) continue;
        if (checkAngle) {
            const float n[3] = {point.normal.x, point.normal.y, point.normal.z};
            const float l = length3(n) * length3(up);
            const float angle = SafeAcos(l > 0.0f ? (n[0] * up[0] + n[1] * up[1] + n[2] * up[2]) / l : 1.0f);
            if (angle < 0.7853982f) continue;
        }
        const phys::WorldObject* object = point.objectB;
        if (object && object->isEntity() && RigidBodyUtil::getOwnerBehavior(object) == behavior) return true;
    }
    return false;
}

bool CharacterControl::hasUpperContactWith(const Behavior* behavior) const
{
    if (!behavior || !startPointCollector) return false;
    float p[4];
    getOwnerPosition(p);
    WorldLockGuard hold;
    for (uint32_t i = 0; i < startPointCollector->getHitCount(); ++i) {
        const phys::CdPoint& point = startPointCollector->getHits()[i];
        const phys::WorldObject* object = point.objectB;
        if (point.position.y > p[1] + radius && object && object->isEntity() &&
            RigidBodyUtil::getOwnerBehavior(object) == behavior)
            return true;
    }
    return false;
}
