#include "havok/collision/RigidBody.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "havok/PhysicsLock.h"
#include "havok/world/HavokWorld.h"
#include "havok/collision/RigidBodyListener.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "system/hash/NameHash.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"

namespace {

using phys::MotionType;
using UD = RigidBodyUserData;

constexpr uint32_t kLayerMask = 0x1f;
constexpr uint32_t kLayerOff = 31;
constexpr uint32_t kProgramBit = 0x8000;

phys::Vec3 kit(const Hw::cVec3& v) { return {v.x, v.y, v.z}; }

void put(Hw::cVec4* out, const phys::Vec3& v, float w)
{
    out->x = v.x;
    out->y = v.y;
    out->z = v.z;
    out->w = w;
}

void put(Hw::cVec4* out, float x, float y, float z, float w)
{
    out->x = x;
    out->y = y;
    out->z = z;
    out->w = w;
}

bool isZero(const Hw::cVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
bool hasNaN(const Hw::cVec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

bool isFixed(const phys::RigidBody* body) { return body->getMotionType() == MotionType::kFixed; }
bool isFixedOrKeyframed(const phys::RigidBody* body)
{
    return isFixed(body) || body->getMotionType() == MotionType::kKeyframed;
}

UD* record(const phys::RigidBody* body) { return RigidBodyUtil::getUserData(body); }

// The world's filter update of the body, when it is in a world.
void update(phys::RigidBody* body)
{
    if (phys::World* world = body->getWorld()) world->updateFilter(body);
}

void setFilterInfo(phys::RigidBody* body, uint32_t info)
{
    body->setFilterInfo(info);
    update(body);
}

void setFilterInfoOnChange(phys::RigidBody* body, uint32_t info)
{
    if (body->getFilterInfo() != info) setFilterInfo(body, info);
}

uint32_t withLayer(uint32_t info, uint32_t layer) { return (info & ~kLayerMask) | (layer & kLayerMask); }
uint32_t withSystemGroup(uint32_t info, uint32_t group) { return (info & 0xffffu) | (group << 16); }

void disableCollisionOf(phys::RigidBody* body)
{
    const uint32_t info = body->getFilterInfo();
    if ((info & kLayerMask) >= kLayerOff) return;
    setFilterInfo(body, withLayer(info, kLayerOff) & ~kProgramBit);
}

void restoreCollisionOf(phys::RigidBody* body)
{
    UD* r = record(body);
    const uint32_t layer = r ? r->getField(UD::kLayer) & kLayerMask : 0;
    setFilterInfo(body, withLayer(body->getFilterInfo(), layer) & ~kProgramBit);
    body->activate();
}

// A user-data change under the global lock, then the filter update.
template <class Change>
void changeRecord(phys::RigidBody* body, Change change)
{
    if (!body) return;
    GlobalLockScope lock;
    if (UD* r = record(body)) change(*r);
    update(body);
}

uint32_t fieldOf(const phys::RigidBody* body, uint32_t k)
{
    const UD* r = body ? record(body) : nullptr;
    return r ? r->getField(k) : 0;
}

void matrixOf(const phys::RigidBody* body, Hw::cMatrix* out) { RigidBodyUtil::rigidTransformToMatrix(body->getTransform(), out); }

phys::Quat kitQuat(const Hw::cQuat& q) { return {q.x, q.y, q.z, q.w}; }

Hw::cQuat quatOf(const phys::Quat& q) { return {{q.x, q.y, q.z}, q.w}; }

phys::Transform transformOf(const Hw::cMatrix& m)
{
    Hw::cQuat q;
    QuaternionRotationMatrix(&q, m);
    return {{m.m[3][0], m.m[3][1], m.m[3][2]}, kitQuat(q)};
}

// The rotation by atan2(a, b) about an axis as an unnormalised pair
// (axis part, scalar part): (sin, 1 + cos) and (1 - cos, sin) are both
// multiples of (sin(angle/2), cos(angle/2)); the one taken stays well away
// from 0. Two zeros follow atan2: +0 and -0 in b give 0 and pi.
void halfAnglePair(float a, float b, float* s, float* c)
{
    const float r = std::sqrt(a * a + b * b);
    if (!(r > 0.0f)) {
        const bool pi = std::signbit(b);
        *s = pi ? 1.0f : 0.0f;
        *c = pi ? 0.0f : 1.0f;
        if (std::isnan(r)) *s = *c = r;
    } else if (b >= 0.0f) {
        *s = a;
        *c = r + b;
    } else {
        *s = r - b;
        *c = a;
    }
}

// The unnormalised quaternion of a rotation matrix (rows the axes): by the
// trace when it is positive, otherwise by the largest diagonal element.
phys::Quat quaternionOfRotationRows(const Hw::cMatrix& target)
{
    const float (&m)[4][4] = target.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) return {m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0], 1.0f + trace};
    if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2])
        return {1.0f + m[0][0] - m[1][1] - m[2][2], m[0][1] + m[1][0], m[0][2] + m[2][0], m[1][2] - m[2][1]};
    if (m[1][1] >= m[2][2])
        return {m[0][1] + m[1][0], 1.0f + m[1][1] - m[0][0] - m[2][2], m[1][2] + m[2][1], m[2][0] - m[0][2]};
    return {m[0][2] + m[2][0], m[1][2] + m[2][1], 1.0f + m[2][2] - m[0][0] - m[1][1], m[0][1] - m[1][0]};
}

// A matrix whose rows are orthonormal (to float precision) and right-handed
// is its own rotation, which the angles below would only rebuild: its
// quaternion, unnormalised, straight from its elements (by the trace when
// it is positive, otherwise by the largest diagonal element).
bool rotationOfRigidMatrix(const Hw::cMatrix& target, phys::Quat* q)
{
    const float (&m)[4][4] = target.m;
    constexpr float kUnit = 4e-6f, kSquare = 1e-10f;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2] - 1.0f) <= kUnit)) return false;
    const float dx = m[2][0] - (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
    const float dy = m[2][1] - (m[0][2] * m[1][0] - m[0][0] * m[1][2]);
    const float dz = m[2][2] - (m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    if (!(dx * dx + dy * dy + dz * dz <= kSquare)) return false;
    *q = quaternionOfRotationRows(target);
    return true;
}

// The rotation of a target matrix with the scale of each axis removed: the
// Euler angles read from its elements and turned back into a rotation, X
// applied first, then Y, then Z (a zero angle gives a factor of pure scalar
// part, as if left out). The result is not normalised; the common positive
// factors of a ratio of elements cancel in its angle.
phys::Quat keyframeRotation(const Hw::cMatrix& target)
{
    const float (&m)[4][4] = target.m;
    phys::Quat q;
    if (rotationOfRigidMatrix(target, &q)) return q;
    const float row1 = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
    const float row2 = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]);
    const float row3 = std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1] + m[2][2] * m[2][2]);
    float sx, cx, sy, cy, sz, cz;
    // y = SafeAsin(-m13 / |row 3|), so cos y >= 0.
    float t = -m[0][2] / row3;
    if (t <= -1.0f) t = -1.0f;
    if (t >= 1.0f) t = 1.0f;
    halfAnglePair(t, std::sqrt((1.0f - t) * (1.0f + t)), &sy, &cy);
    // x = atan2(m23 / |row 3|, m33 / |row 3|), z = atan2(m12 / |row 2|,
    // m11 / |row 1|).
    halfAnglePair(m[1][2], m[2][2], &sx, &cx);
    if (!(row3 > 0.0f)) sx = cx = NAN;
    halfAnglePair(m[0][1] * row1, m[0][0] * row2, &sz, &cz);
    if (!(row1 > 0.0f) || !(row2 > 0.0f)) sz = cz = NAN;
    return {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz};
}

bool finite(const phys::Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

void recomputeInertiaOf(phys::RigidBody* body)
{
    if (isFixedOrKeyframed(body)) return;
    phys::MassProperties props;
    phys::computeShapeVolumeMassProperties(body->getShape(), body->getMass(), &props);
    if (props.mass != 0.0f) body->setLocalInertia({props.inertia[0][0], props.inertia[1][1], props.inertia[2][2]});
}

void setMotionTypeOf(phys::RigidBody* body, MotionType type)
{
    body->setMotionType(type);
    body->activate();
    update(body);
}

void setActiveOf(phys::RigidBody* body, bool active)
{
    if (!body->getWorld()) return;
    if (active)
        body->activate();
    else
        body->requestDeactivation();
}

OverlapEntityList* overlapListOf(const phys::RigidBody* body)
{
    const UD* r = body ? record(body) : nullptr;
    return r ? static_cast<OverlapEntityList*>(r->getPointer(UD::kOverlapList)) : nullptr;
}

// The kit's velocity setters after the activation the rules ask for.
void setLinear(phys::RigidBody* body, const Hw::cVec3& v)
{
    body->activate();
    body->setLinearVelocity(kit(v));
}

void setAngular(phys::RigidBody* body, const Hw::cVec3& v)
{
    body->activate();
    body->setAngularVelocity(kit(v));
}

void stop(phys::RigidBody* body)
{
    body->activate();
    body->setAngularVelocity({});
    body->setLinearVelocity({});
}

}  // namespace

// ======================================================== RigidBodyUtil ==

namespace RigidBodyUtil {

phys::Transform transformOfMatrix(const Hw::cMatrix& matrix) { return transformOf(matrix); }

bool unscaledTransform(const Hw::cMatrix& matrix, phys::Transform* out)
{
    phys::Quat q = keyframeRotation(matrix);
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!std::isfinite(n) || !(n > 0.0f)) return false;
    q = {q.x / n, q.y / n, q.z / n, q.w / n};
    out->rotation = q;
    out->position = {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
    return true;
}


phys::Transform matrixToRigidTransform(const Hw::cMatrix& matrix)
{
    const float (&m)[4][4] = matrix.m;
    const float l1 = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
    const float l2 = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]);
    const float l3 = std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1] + m[2][2] * m[2][2]);
    // Each element is divided by the length of its own row, so an axis
    // scaled on its own leaves the angles alone.
    const float y = SafeAsin(-m[0][2] / l1);
    const float x = std::atan2(m[1][2] / l2, m[2][2] / l3);
    const float z = std::atan2(m[0][1] / l1, m[0][0] / l1);
    Hw::cMatrix r, factor, product;
    MatrixIdentity(&r);
    if (z != 0.0f) {
        MatrixRotationZ(&factor, z);
        MatrixMultiply(&product, factor, r);
        r = product;
    }
    if (y != 0.0f) {
        MatrixRotationY(&factor, y);
        MatrixMultiply(&product, factor, r);
        r = product;
    }
    if (x != 0.0f) {
        MatrixRotationX(&factor, x);
        MatrixMultiply(&product, factor, r);
        r = product;
    }
    phys::Quat q = quaternionOfRotationRows(r);
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0.0f && std::isfinite(n)) {
        const float inv = 1.0f / n;
        q = {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
    } else {
        q = {};
    }
    return {{m[3][0], m[3][1], m[3][2]}, q};
}

void rigidTransformToMatrix(const phys::Transform& t, Hw::cMatrix* out)
{
    MatrixRotationQuaternion(out, quatOf(t.rotation));
    out->m[0][3] = out->m[1][3] = out->m[2][3] = 0.0f;
    out->m[3][0] = t.position.x;
    out->m[3][1] = t.position.y;
    out->m[3][2] = t.position.z;
    out->m[3][3] = 1.0f;
}

bool nameContains(const phys::RigidBody* body, const char* text)
{
    const char* name = body ? body->getName() : nullptr;
    return name && text && std::strstr(name, text);
}

int32_t getPartsIndex(const char* name)
{
    if (!name || std::strstr(name, "null") || std::strstr(name, "NULL") || std::strstr(name, "hvk")) return -1;
    const char* marker = std::strstr(name, "._");
    if (!marker) return -1;
    const char* digits = marker + 2;
    int32_t value = 0;
    int count = 0;
    for (; count < 3 && std::isxdigit(static_cast<unsigned char>(digits[count])); ++count) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(digits[count])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return count ? value : -1;
}

int32_t getPartsIndex(const phys::RigidBody* body) { return getPartsIndex(body ? body->getName() : nullptr); }

void updateFilter(phys::RigidBody* body)
{
    if (!body) return;
    GlobalLockScope lock;
    update(body);
}

void setTransform(phys::RigidBody* body, const phys::Transform& transform)
{
    if (!body) return;
    GlobalLockScope lock;
    body->setTransform(transform);
}

void setTransform(phys::RigidBody* body, const Hw::cMatrix& matrix) { setTransform(body, transformOf(matrix)); }

void getTransform(const phys::RigidBody* body, Hw::cMatrix* out)
{
    if (!body || !out) return;
    GlobalLockScope lock;
    matrixOf(body, out);
}

void getVelocities(const phys::RigidBody* body, Hw::cVec4* linear, Hw::cVec4* angular)
{
    if (linear) put(linear, 0.0f, 0.0f, 0.0f, 1.0f);
    if (angular) put(angular, 0.0f, 0.0f, 0.0f, 1.0f);
    if (!body) return;
    WorldLockGuard lock;
    if (isFixed(body)) return;
    if (linear) put(linear, body->getLinearVelocity(), 0.0f);
    if (angular) put(angular, body->getAngularVelocity(), 0.0f);
}

void setLinearVelocity(phys::RigidBody* body, const Hw::cVec3& velocity)
{
    if (!body) return;
    GlobalLockScope lock;
    if (isFixed(body) || isZero(velocity)) return;
    setLinear(body, velocity);
}

void setAngularVelocity(phys::RigidBody* body, const Hw::cVec3& velocity)
{
    if (!body) return;
    GlobalLockScope lock;
    if (isFixed(body) || isZero(velocity)) return;
    setAngular(body, velocity);
}

void setVelocities(phys::RigidBody* body, const Hw::cVec3& linear, const Hw::cVec3& angular)
{
    if (!body) return;
    GlobalLockScope lock;
    if (isFixed(body)) return;
    setLinear(body, linear);
    setAngular(body, angular);
}

void stopMotion(phys::RigidBody* body)
{
    if (!body) return;
    GlobalLockScope lock;
    if (!isFixed(body)) stop(body);
}

void applyLinearImpulse(phys::RigidBody* body, const Hw::cVec3& impulse)
{
    if (!body || isZero(impulse) || hasNaN(impulse)) return;
    GlobalLockScope lock;
    if (isFixed(body)) return;
    body->activate();
    body->applyLinearImpulse(kit(impulse));
}

void applyAngularImpulse(phys::RigidBody* body, const Hw::cVec3& impulse)
{
    if (!body || isZero(impulse) || hasNaN(impulse)) return;
    GlobalLockScope lock;
    if (isFixed(body)) return;
    body->activate();
    body->applyAngularImpulse(kit(impulse));
}

void applyPointImpulse(phys::RigidBody* body, const Hw::cVec3& impulse, const Hw::cVec3& point)
{
    if (!body || isZero(impulse) || hasNaN(impulse)) return;
    GlobalLockScope lock;
    if (isFixed(body)) return;
    body->activate();
    body->applyPointImpulse(kit(impulse), kit(point));
}

void setMaxLinearVelocity(phys::RigidBody* body, float velocity)
{
    if (!body) return;
    GlobalLockScope lock;
    body->setMaxLinearVelocity(velocity);
}

void setMaxAngularVelocity(phys::RigidBody* body, float velocity)
{
    if (!body) return;
    GlobalLockScope lock;
    body->setMaxAngularVelocity(velocity);
}

void setGravityFactor(phys::RigidBody* body, float factor)
{
    if (!body) return;
    GlobalLockScope lock;
    body->setGravityFactor(factor);
}

void setMass(phys::RigidBody* body, float mass, bool recomputeInertia)
{
    if (!body) return;
    GlobalLockScope lock;
    if (isFixedOrKeyframed(body) || !(mass >= 0.0f) || !std::isfinite(mass)) return;
    body->setMass(mass);
    if (UD* r = record(body)) r->setFloat(UD::kMass, mass);
    if (recomputeInertia) recomputeInertiaOf(body);
}

void getCenterOfMassInWorld(const phys::RigidBody* body, Hw::cVec4* out)
{
    if (!body || !out) return;
    WorldLockGuard lock;
    put(out, body->getCenterOfMassInWorld(), 1.0f);
}

bool hasClosestPoints(const phys::RigidBody* body, float tolerance)
{
    if (!body) return false;
    WorldLockGuard lock;
    phys::World* world = body->getWorld();
    return world && world->hasClosestPoints(body, tolerance);
}

bool isFixed(const phys::RigidBody* body) { return body && ::isFixed(body); }

uint32_t getCollisionFilterInfo(const phys::RigidBody* body)
{
    if (!body) return 0;
    GlobalLockScope lock;
    return body->getFilterInfo();
}

void setCollisionFilterInfo(phys::RigidBody* body, uint32_t info)
{
    if (body) setFilterInfo(body, info);
}

void setCollisionLayer(phys::RigidBody* body, uint32_t layer)
{
    if (!body) return;
    GlobalLockScope lock;
    setFilterInfoOnChange(body, withLayer(body->getFilterInfo(), layer));
}

void setSystemGroup(phys::RigidBody* body, uint32_t group)
{
    if (!body) return;
    GlobalLockScope lock;
    setFilterInfoOnChange(body, withSystemGroup(body->getFilterInfo(), group));
}

void disableCollision(phys::RigidBody* body)
{
    if (!body) return;
    GlobalLockScope lock;
    disableCollisionOf(body);
}

void restoreCollision(phys::RigidBody* body)
{
    if (!body) return;
    GlobalLockScope lock;
    restoreCollisionOf(body);
}

void addUserFlags(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.orField(UD::kFlagValue, bits); });
}
void removeUserFlags(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.clearFieldBits(UD::kFlagValue, bits); });
}
void addUserDataFlags(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.orField(UD::kFlags, bits); });
}
void removeUserDataFlags(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.clearFieldBits(UD::kFlags, bits); });
}
void addAttributeBits(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.orField(UD::kAttributes, bits); });
}
void removeAttributeBits(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.clearFieldBits(UD::kAttributes, bits); });
}
void addVersusFilter(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.orField(UD::kVersusFilter, bits); });
}
void removeVersusFilter(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.clearFieldBits(UD::kVersusFilter, bits); });
}
void removeUserDataField3Bits(phys::RigidBody* body, uint32_t bits)
{
    changeRecord(body, [bits](UD& r) { r.clearFieldBits(UD::kField3, bits); });
}
void setFlagValueField(phys::RigidBody* body, uint32_t value)
{
    changeRecord(body, [value](UD& r) { r.setField(UD::kFlagValue, value); });
}
void setUserDataField0(phys::RigidBody* body, uint32_t value)
{
    changeRecord(body, [value](UD& r) { r.setField(UD::kFlags, value); });
}
void setAttributeField(phys::RigidBody* body, uint32_t value)
{
    changeRecord(body, [value](UD& r) { r.setField(UD::kAttributes, value); });
}
void setVersusFilterField(phys::RigidBody* body, uint32_t value)
{
    changeRecord(body, [value](UD& r) { r.setField(UD::kVersusFilter, value); });
}
void setUserDataField3(phys::RigidBody* body, uint32_t value)
{
    changeRecord(body, [value](UD& r) { r.setField(UD::kField3, value); });
}
void setFlagValueAndRefresh(phys::RigidBody* body, uint32_t value) { setFlagValueField(body, value); }

uint32_t getUserDataField0(const phys::RigidBody* body) { return fieldOf(body, UD::kFlags); }
uint32_t getAttributeField(const phys::RigidBody* body) { return fieldOf(body, UD::kAttributes); }
uint32_t getUserDataField3(const phys::RigidBody* body) { return fieldOf(body, UD::kField3); }
uint32_t testUserDataField0(const phys::RigidBody* body, uint32_t mask) { return fieldOf(body, UD::kFlags) & mask; }
uint32_t testAttributeField(const phys::RigidBody* body, uint32_t mask) { return fieldOf(body, UD::kAttributes) & mask; }
uint32_t testVersusFilterField(const phys::RigidBody* body, uint32_t mask)
{
    return fieldOf(body, UD::kVersusFilter) & mask;
}
uint32_t testUserDataField3(const phys::RigidBody* body, uint32_t mask) { return fieldOf(body, UD::kField3) & mask; }

void clearOverlapList(const phys::RigidBody* body)
{
    if (OverlapEntityList* list = overlapListOf(body)) list->clear();
}

uint32_t getOverlapCount(const phys::RigidBody* body)
{
    OverlapEntityList* list = overlapListOf(body);
    return list ? list->getCount() : 0;
}

Entity* getOverlapEntityAt(const phys::RigidBody* body, uint32_t index)
{
    OverlapEntityList* list = overlapListOf(body);
    return list ? list->getEntityAt(index) : nullptr;
}

void freezeOverlapList(const phys::RigidBody* body)
{
    if (OverlapEntityList* list = overlapListOf(body)) list->freeze();
}

void unfreezeOverlapList(const phys::RigidBody* body)
{
    if (OverlapEntityList* list = overlapListOf(body)) list->unfreeze();
}

void releaseEntityList(phys::RigidBody* body)
{
    if (!body) return;
    GlobalLockScope lock;
    UD* r = record(body);
    OverlapEntityList* list = overlapListOf(body);
    if (!r || !list) return;
    r->setPointer(UD::kOverlapList, nullptr);
    list->clear();
    delete list;
}

}  // namespace RigidBodyUtil

// ============================================================= RigidBody ==

// ------------------------------------------------------ identity and world --

const char* RigidBody::getName() const { return body_ ? body_->getName() : nullptr; }

void RigidBody::setName(const char* name)
{
    if (body_) body_->setName(name);
}

bool RigidBody::isInWorld() const { return body_ && body_->getWorld(); }

bool RigidBody::nameContains(const char* text) const { return RigidBodyUtil::nameContains(body_, text); }

bool RigidBody::nameContainsNumbered(const char* text) const
{
    const char* name = getName();
    if (!name || !text) return false;
    const char* at = std::strstr(name, text);
    if (!at) return false;
    const char next = at[std::strlen(text)];
    return next >= '0' && next <= '9';
}

bool RigidBody::nameSuffixHashEquals(uint32_t hash) const
{
    const char* name = getName();
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && NameHash(dot + 1) == hash;
}

int16_t RigidBody::getPartsIndex() const
{
    return body_ ? static_cast<int16_t>(RigidBodyUtil::getPartsIndex(body_)) : kNoPartsIndex;
}

bool RigidBody::isMappedToParts(uint16_t partsIndex) const
{
    return body_ && (static_cast<uint32_t>(RigidBodyUtil::getPartsIndex(body_)) & 0xffffu) == partsIndex;
}

void RigidBody::updateFilter() { RigidBodyUtil::updateFilter(body_); }

// -------------------------------------------------- position and transform --

void RigidBody::getPosition(Hw::cVec4* out) const
{
    if (!out) return;
    if (!body_) {
        put(out, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    copyPosition(out);
}

void RigidBody::copyPosition(Hw::cVec4* out) const
{
    if (!body_ || !out) return;
    WorldLockGuard lock;
    put(out, body_->getPosition(), 1.0f);
}

void RigidBody::getEulerAngles(Hw::cVec4* out) const
{
    if (!body_ || !out) return;
    WorldLockGuard lock;
    EulerFromQuaternion4(out, quatOf(body_->getRotation()), 5);
}

void RigidBody::getPositionAndEulerAngles(Hw::cVec4* position, Hw::cVec4* angles) const
{
    if (!body_) return;
    WorldLockGuard lock;
    if (position) put(position, body_->getPosition(), 1.0f);
    if (angles) EulerFromQuaternion4(angles, quatOf(body_->getRotation()), 5);
}

void RigidBody::getPositionAndRotation(Hw::cVec4* position, Hw::cQuat* rotation) const
{
    if (!body_) return;
    WorldLockGuard lock;
    const phys::Transform t = body_->getTransform();
    if (position) put(position, t.position, 1.0f);
    if (rotation) *rotation = quatOf(t.rotation);
}

void RigidBody::setPosition(const Hw::cVec3& position)
{
    if (!body_) return;
    GlobalLockScope lock;
    body_->setPosition(kit(position));
}

void RigidBody::addPosition(const Hw::cVec3& offset)
{
    if (!body_) return;
    GlobalLockScope lock;
    const phys::Vec3 p = body_->getPosition();
    body_->setPosition({p.x + offset.x, p.y + offset.y, p.z + offset.z});
}

void RigidBody::setRotation(const Hw::cQuat& rotation)
{
    if (!body_) return;
    GlobalLockScope lock;
    body_->setRotation(kitQuat(rotation));
}

void RigidBody::setRotationFromAngles(const Hw::cVec3& angles)
{
    if (!body_) return;
    Hw::cQuat q;
    QuaternionFromEuler(&q, angles);
    setRotation(q);
}

void RigidBody::setPositionAndAngles(const Hw::cVec3& position, const Hw::cVec3& angles)
{
    if (!body_) return;
    GlobalLockScope lock;
    setPosition(position);
    setRotationFromAngles(angles);
}

void RigidBody::rotateByAngles(const Hw::cVec3& angles)
{
    if (!body_) return;
    Hw::cQuat turn, rotated;
    QuaternionFromEuler(&turn, angles);
    GlobalLockScope lock;
    QuaternionProduct(&rotated, quatOf(body_->getRotation()), turn);
    body_->setRotation(kitQuat(rotated));
}

void RigidBody::setTransform(const Hw::cMatrix& matrix) { RigidBodyUtil::setTransform(body_, matrix); }

void RigidBody::getTransform(Hw::cMatrix* out) const { RigidBodyUtil::getTransform(body_, out); }

void RigidBody::getMatrix(Hw::cMatrix* out) const
{
    if (!body_ || !out) return;
    WorldLockGuard lock;
    matrixOf(body_, out);
}

void RigidBody::applyKeyframe(const Hw::cMatrix& target, Hw::cVec4* linearOut, Hw::cVec4* angularOut)
{
    if (!body_) return;
    GlobalLockScope lock;
    const float step = HavokWorld::getStepTime();
    if (!(step > 0.0f) || !std::isfinite(step)) return;
    const phys::Vec3 position = {target.m[3][0], target.m[3][1], target.m[3][2]};
    const phys::Quat rotation = keyframeRotation(target);
    if (!finite(rotation)) return;
    phys::Vec3 linear, angular;
    body_->applyHardKeyframe(position, rotation, 1.0f / step, linearOut ? &linear : nullptr,
                             angularOut ? &angular : nullptr);
    if (linearOut) put(linearOut, linear, 0.0f);
    if (angularOut) put(angularOut, angular, 0.0f);
}

// ---------------------------------------------------- velocity and impulse --

void RigidBody::getLinearVelocity(Hw::cVec4* out) const
{
    if (body_ && out) put(out, body_->getLinearVelocity(), 0.0f);
}

void RigidBody::getAngularVelocity(Hw::cVec4* out) const
{
    if (body_ && out) put(out, body_->getAngularVelocity(), 0.0f);
}

void RigidBody::getLinearVelocityLocked(Hw::cVec4* out) const { RigidBodyUtil::getVelocities(body_, out, nullptr); }

void RigidBody::getVelocities(Hw::cVec4* linear, Hw::cVec4* angular) const
{
    RigidBodyUtil::getVelocities(body_, linear, angular);
}

void RigidBody::setLinearVelocity(const Hw::cVec3& velocity) { RigidBodyUtil::setLinearVelocity(body_, velocity); }

void RigidBody::setAngularVelocity(const Hw::cVec3& velocity) { RigidBodyUtil::setAngularVelocity(body_, velocity); }

void RigidBody::setLinearVelocityUnlocked(const Hw::cVec3& velocity)
{
    if (body_ && !isZero(velocity)) setLinear(body_, velocity);
}

void RigidBody::setAngularVelocityUnlocked(const Hw::cVec3& velocity)
{
    if (body_ && !isZero(velocity)) setAngular(body_, velocity);
}

void RigidBody::setVelocities(const Hw::cVec3& linear, const Hw::cVec3& angular)
{
    if (!body_) return;
    setLinear(body_, linear);
    setAngular(body_, angular);
}

void RigidBody::stopMotion()
{
    if (body_ && !::isFixed(body_)) stop(body_);
}

void RigidBody::applyLinearImpulse(const Hw::cVec3& impulse) { RigidBodyUtil::applyLinearImpulse(body_, impulse); }

void RigidBody::applyAngularImpulse(const Hw::cVec3& impulse) { RigidBodyUtil::applyAngularImpulse(body_, impulse); }

void RigidBody::applyPointImpulse(const Hw::cVec3& impulse, const Hw::cVec3& point)
{
    RigidBodyUtil::applyPointImpulse(body_, impulse, point);
}

void RigidBody::applyLinearImpulseUnlocked(const Hw::cVec3& impulse)
{
    if (!body_ || isZero(impulse) || hasNaN(impulse)) return;
    body_->activate();
    body_->applyLinearImpulse(kit(impulse));
}

void RigidBody::applyAngularImpulseUnlocked(const Hw::cVec3& impulse)
{
    if (!body_ || isZero(impulse) || hasNaN(impulse)) return;
    body_->activate();
    body_->applyAngularImpulse(kit(impulse));
}

void RigidBody::applyImpulseUnlocked(const Hw::cVec3& impulse)
{
    if (!body_ || isZero(impulse)) return;
    body_->activate();
    body_->applyLinearImpulse(kit(impulse));
}

void RigidBody::applyPointImpulseUnlocked(const Hw::cVec3& impulse, const Hw::cVec3& point)
{
    if (!body_ || isZero(impulse)) return;
    body_->activate();
    body_->applyPointImpulse(kit(impulse), kit(point));
}

void RigidBody::applyPointImpulseUnlocked(const Hw::cVec3* impulse, const Hw::cVec3* point)
{
    if (impulse && point) applyPointImpulseUnlocked(*impulse, *point);
}

void RigidBody::setMaxVelocities(float linear, float angular)
{
    setMaxLinearVelocityUnlocked(linear);
    setMaxAngularVelocityUnlocked(angular);
}

void RigidBody::setMaxLinearVelocity(float velocity) { RigidBodyUtil::setMaxLinearVelocity(body_, velocity); }

void RigidBody::setMaxAngularVelocity(float velocity) { RigidBodyUtil::setMaxAngularVelocity(body_, velocity); }

void RigidBody::setMaxLinearVelocityUnlocked(float velocity)
{
    if (body_) body_->setMaxLinearVelocity(velocity);
}

void RigidBody::setMaxAngularVelocityUnlocked(float velocity)
{
    if (body_) body_->setMaxAngularVelocity(velocity);
}

float RigidBody::getLinearDamping() const
{
    if (!body_) return 0.0f;
    WorldLockGuard lock;
    return body_->getLinearDamping();
}

void RigidBody::setLinearDamping(float damping)
{
    if (!body_) return;
    GlobalLockScope lock;
    body_->setLinearDamping(damping);
}

void RigidBody::setAngularDamping(float damping)
{
    if (!body_) return;
    GlobalLockScope lock;
    body_->setAngularDamping(damping);
}

void RigidBody::setLinearDampingUnlocked(float damping)
{
    if (body_) body_->setLinearDamping(damping);
}

void RigidBody::setAngularDampingUnlocked(float damping)
{
    if (body_) body_->setAngularDamping(damping);
}

void RigidBody::setGravityFactor(float factor)
{
    if (body_) body_->setGravityFactor(factor);
}

float RigidBody::getMass() const
{
    if (!body_) return 0.0f;
    WorldLockGuard lock;
    const float inverse = body_->getInverseMass();
    return inverse == 0.0f ? 0.0f : 1.0f / inverse;
}

void RigidBody::recomputeInertia()
{
    if (!body_) return;
    GlobalLockScope lock;
    recomputeInertiaOf(body_);
}

phys::Shape* RigidBody::getShape() const
{
    if (!body_) return nullptr;
    WorldLockGuard lock;
    return body_->getShape();
}

float RigidBody::getMaterialFactor() const
{
    if (!body_) return 0.0f;
    WorldLockGuard lock;
    return body_->getRestitution();
}

// ------------------------------------------- motion type and activation --

void RigidBody::setMotionType(phys::MotionType type, int32_t)
{
    if (body_) setMotionTypeOf(body_, type);
}

void RigidBody::setMotionTypeUnlessFixed(phys::MotionType type, int32_t)
{
    if (!body_) return;
    GlobalLockScope lock;
    const UD* r = record(body_);
    if (r && r->getField(UD::kMotionType) == static_cast<uint32_t>(MotionType::kFixed)) return;
    setMotionTypeOf(body_, type);
}

void RigidBody::setDynamic()
{
    if (!body_) return;
    GlobalLockScope lock;
    setMotionTypeOf(body_, MotionType::kDynamic);
}

void RigidBody::setKeyframedMotion()
{
    if (!body_) return;
    GlobalLockScope lock;
    setMotionTypeOf(body_, MotionType::kKeyframed);
    body_->setLinearDamping(1.0f);
    body_->setAngularDamping(1.0f);
    body_->setMaxLinearVelocity(200.0f);
    body_->setMaxAngularVelocity(160.0f);
}

bool RigidBody::isFixed() const { return body_ && ::isFixed(body_); }

bool RigidBody::isFixedOrKeyframed() const { return body_ && ::isFixedOrKeyframed(body_); }

bool RigidBody::isKeyframed() const { return body_ && body_->getMotionType() == MotionType::kKeyframed; }

void RigidBody::setActive(bool active)
{
    if (!body_) return;
    GlobalLockScope lock;
    setActiveOf(body_, active);
}

void RigidBody::setActiveUnlocked(bool active)
{
    if (body_) setActiveOf(body_, active);
}

bool RigidBody::isActive() const
{
    if (!body_) return false;
    GlobalLockScope lock;
    return body_->isActive();
}

void RigidBody::enableDeactivation(bool enable)
{
    if (body_) body_->enableDeactivation(enable);
}

// ------------------------------------------------------- collision filter --

uint32_t RigidBody::getCollisionFilterInfo() const { return RigidBodyUtil::getCollisionFilterInfo(body_); }

void RigidBody::setCollisionFilterInfo(uint32_t info)
{
    if (!body_) return;
    GlobalLockScope lock;
    setFilterInfoOnChange(body_, info);
}

void RigidBody::setCollisionFilterInfoRaw(uint32_t info) { RigidBodyUtil::setCollisionFilterInfo(body_, info); }

void RigidBody::setCollisionLayer(uint32_t layer) { RigidBodyUtil::setCollisionLayer(body_, layer); }

void RigidBody::setLayerRaw(uint32_t layer)
{
    if (body_) setFilterInfo(body_, withLayer(body_->getFilterInfo(), layer));
}

void RigidBody::setSystemGroup(uint32_t group) { RigidBodyUtil::setSystemGroup(body_, group); }

void RigidBody::setSystemGroupRaw(uint32_t group)
{
    if (body_) setFilterInfo(body_, withSystemGroup(body_->getFilterInfo(), group));
}

void RigidBody::disableCollision() { RigidBodyUtil::disableCollision(body_); }

void RigidBody::disableCollisionRaw()
{
    if (body_) disableCollisionOf(body_);
}

void RigidBody::restoreCollision() { RigidBodyUtil::restoreCollision(body_); }

void RigidBody::restoreCollisionRaw()
{
    if (body_) restoreCollisionOf(body_);
}

bool RigidBody::isCollisionEnabled() const { return body_ && (body_->getFilterInfo() & kLayerMask) != kLayerOff; }

bool RigidBody::isCollisionEnabledLocked() const
{
    if (!body_) return false;
    GlobalLockScope lock;
    return isCollisionEnabled();
}

// -------------------------------------------------------------- user data --

uint32_t RigidBody::getUserDataField(uint32_t k) const
{
    if (!body_) return 0;
    GlobalLockScope lock;
    return fieldOf(body_, k);
}

void RigidBody::setUserDataField(uint32_t k, uint32_t value)
{
    if (UD* r = body_ ? record(body_) : nullptr) r->setField(k, value);
}

void RigidBody::setUserDataFieldFloat(uint32_t k, float value)
{
    if (UD* r = body_ ? record(body_) : nullptr) r->setFloat(k, value);
}

void RigidBody::setUserDataFloat(float value)
{
    if (!body_) return;
    GlobalLockScope lock;
    setUserDataFieldFloat(UD::kField31, value);
}

void RigidBody::orUserDataField(uint32_t k, uint32_t bits)
{
    if (UD* r = body_ ? record(body_) : nullptr) r->orField(k, bits);
}

void RigidBody::clearUserDataField(uint32_t k, uint32_t bits)
{
    if (UD* r = body_ ? record(body_) : nullptr) r->clearFieldBits(k, bits);
}

void RigidBody::getUserDataVector(Hw::cVec3* out, uint32_t a, uint32_t b, uint32_t c) const
{
    if (!out) return;
    const UD* r = body_ ? record(body_) : nullptr;
    out->x = r ? r->getFloat(a) : 0.0f;
    out->y = r ? r->getFloat(b) : 0.0f;
    out->z = r ? r->getFloat(c) : 0.0f;
}

uint32_t RigidBody::hasFlagValueBits(uint32_t mask) const { return fieldOf(body_, UD::kFlagValue) & mask; }

bool RigidBody::getHitRecord(RigidBodyHitRecord* out) const
{
    const UD* r = body_ ? record(body_) : nullptr;
    if (!r || !out) return false;
    out->kind = r->getField(UD::kHitKind);
    out->damage = r->getFloat(UD::kHitDamage);
    out->hitFlags = r->getField(UD::kHitFlags);
    out->mark = r->getField(UD::kHitMark);
    out->extra = r->getField(UD::kHitExtra);
    put(&out->point, r->getFloat(UD::kHitPoint), r->getFloat(UD::kHitPoint + 1), r->getFloat(UD::kHitPoint + 2), 0.0f);
    put(&out->impulse, r->getFloat(UD::kHitImpulse), r->getFloat(UD::kHitImpulse + 1),
        r->getFloat(UD::kHitImpulse + 2), 0.0f);
    return true;
}

void RigidBody::clearHitRecord()
{
    if (!body_) return;
    GlobalLockScope lock;
    UD* r = record(body_);
    if (!r) return;
    for (uint32_t k : {UD::kHitKind, UD::kHitFlags, UD::kHitMark, UD::kHitExtra}) r->setField(k, 0);
    r->setFloat(UD::kHitDamage, 0.0f);
    for (uint32_t k = UD::kHitPoint; k < UD::kHitImpulse + 3; ++k) r->setFloat(k, 0.0f);
}

void RigidBody::ensureOverlapList()
{
    if (!body_) return;
    GlobalLockScope lock;
    UD* r = record(body_);
    if (!r || r->getPointer(UD::kOverlapList)) return;
    if (OverlapEntityList* list = OverlapEntityList::create()) r->setPointer(UD::kOverlapList, list);
}

void RigidBody::releaseEntityList() { RigidBodyUtil::releaseEntityList(body_); }

ContactPointCollector* RigidBody::getContactCollector() const
{
    const UD* r = body_ ? record(body_) : nullptr;
    const auto* listener = r ? static_cast<const RigidBodyListener*>(r->getPointer(UD::kBodyListener)) : nullptr;
    return listener ? listener->getProcessCollector() : nullptr;
}

void RigidBody::resetContactCollector()
{
    if (ContactPointCollector* collector = getContactCollector()) collector->reset();
}

void RigidBody::enableContactCollect()
{
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    if (RigidBodyListener* listener = manager ? manager->getListener(body_) : nullptr) listener->createContactCollector();
}

void RigidBody::enableSecondContactCollect()
{
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    if (RigidBodyListener* listener = manager ? manager->getListener(body_) : nullptr)
        listener->createSecondContactCollector();
}

void RigidBody::enableThirdContactCollect()
{
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    if (RigidBodyListener* listener = manager ? manager->getListener(body_) : nullptr)
        listener->createThirdContactCollector();
}

void RigidBody::setMass(float mass) { RigidBodyUtil::setMass(body_, mass); }
