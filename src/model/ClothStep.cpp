// The cloth step: pose pull, integration, links, hit spheres, ground and the
// write-back into the cloth model's part matrices.
#include <algorithm>
#include <cmath>

#include "model/Cloth.h"
#include "model/ClothMath.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"

using namespace cloth;

namespace {

constexpr uint16_t kPinFollows = 0x2000;
constexpr uint32_t kGroundFilter = 30;

bool isPinned(const ClothNode& n)
{
    return clothPartSet(n.pinNo) && !(n.pinNo & kPinFollows) && n.pinPart != nullptr;
}

bool released(const cModelBase* model)
{
    const cObj* obj = dynamic_cast<const cObj*>(model);
    return obj != nullptr && (obj->releaseFlags & (cObj::kReleaseDone | cObj::kReleaseRequested)) != 0;
}

void updateIfAllowed(cParts* part)
{
    if (!(part->partFlags & (cParts::kFlagPhysicsDriven | cParts::kFlagExternal2))) part->updateMatrix();
}

void setPosition(Hw::cMatrix& m, const Hw::cVec4& p)
{
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
}

// Multiplies m on the right by the rotation about `axis` (not zero) by the
// angle of cosine c and sine sn, in Direct3D's row-vector form. Only the
// 3x3 part is computed: the callers replace the position afterwards.
void rotateRight(Hw::cMatrix& m, const Hw::cVec4& axis, float c, float sn)
{
    const float l = length3(axis);
    if (!(l > 0.0f)) return;
    const float kx = axis.x / l, ky = axis.y / l, kz = axis.z / l, t = 1.0f - c;
    const float r[3][3] = {{t * kx * kx + c, t * kx * ky + sn * kz, t * kx * kz - sn * ky},
                           {t * kx * ky - sn * kz, t * ky * ky + c, t * ky * kz + sn * kx},
                           {t * kx * kz + sn * ky, t * ky * kz - sn * kx, t * kz * kz + c}};
    for (int i = 0; i < 3; ++i) {
        const float a = m.m[i][0], b = m.m[i][1], d = m.m[i][2];
        m.m[i][0] = a * r[0][0] + b * r[1][0] + d * r[2][0];
        m.m[i][1] = a * r[0][1] + b * r[1][1] + d * r[2][1];
        m.m[i][2] = a * r[0][2] + b * r[1][2] + d * r[2][2];
    }
}

// The turn of a part toward a node: the angle between the unit vectors r and
// d lies strictly between 0.0001 and pi - 0.0001 exactly when their float
// cosine is neither 1 nor -1 (the nearest floats give angles beyond those
// bounds), so the cosine decides without taking the angle.
bool turns(float c)
{
    return c < 1.0f && c > -1.0f;
}

float scaleOf(const cModelBase* model, int32_t referencePart, const Hw::cVec4& axis)
{
    if (const cParts* ref = model->getParts(referencePart)) return length3(transformNormal(axis, ref->worldMatrix));
    return model->scale.y;
}

// The point of triangle abc closest to p.
Hw::cVec4 closestOnTriangle(const Hw::cVec4& p, const Hw::cVec4& a, const Hw::cVec4& b, const Hw::cVec4& c)
{
    const Hw::cVec4 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const float d1 = dot3(ab, ap), d2 = dot3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Hw::cVec4 bp = sub(p, b);
    const float d3 = dot3(ab, bp), d4 = dot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return add(a, mul(ab, d1 / (d1 - d3)));
    const Hw::cVec4 cp = sub(p, c);
    const float d5 = dot3(ab, cp), d6 = dot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return add(a, mul(ac, d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return add(b, mul(sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const float denom = 1.0f / (va + vb + vc);
    return add(a, add(mul(ab, vb * denom), mul(ac, vc * denom)));
}

void addXyz(Hw::cVec4& to, const Hw::cVec4& d)
{
    to.x += d.x;
    to.y += d.y;
    to.z += d.z;
}

}  // namespace

void cCloth::step(float t)
{
    if (!ready || nodeCount_ == 0 || nodes_ == nullptr || clothModel == nullptr) return;
    if (released(clothModel)) {
        clothModel = nullptr;
        return;
    }
    bool didReset = false;
    if (resetRequest) {
        resetPose();
        didReset = true;
    }
    if (isPaused()) return;

    const Hw::cVec4 axisZ = v4(0.0f, 0.0f, 1.0f, 0.0f);
    scale = scaleOf(clothModel, scalePart, axisZ);
    if (hitModel != nullptr && hitModel->getParts(hitScalePart) != nullptr) {
        const float hitScale = scaleOf(hitModel, hitScalePart, axisZ);
        if (std::fabs(hitScale - scale) > 0.2f) {
            resetPose();
            return;
        }
    }
    updateHitSpheres();
    updateWinds(t);
    clothModel->clearPartsFlags30();

    for (uint32_t i = 0; i < nodeCount_; ++i) {
        ClothNode& n = nodes_[i];
        const Hw::cMatrix& m = n.part->worldMatrix;
        n.anchor = row3(m);
        n.anim = add(transformNormal(n.offset, m), row3(m));
        if (pinModel != nullptr && isPinned(n)) n.pin = row3(n.pinPart->worldMatrix);
        n.length = n.restLength * scale;
        n.sideLength = n.sideRestLength * scale;
    }

    // Gravity in its space.
    Hw::cMatrix gm;
    if (gravityPartNo <= -2) {
        MatrixScaling(&gm, scale, scale, scale);
    } else {
        gm = gravityModel != nullptr ? gravityModel->worldMatrix : clothModel->worldMatrix;
        if (gravityPartNo >= 0) {
            const cModelBase* space = (parentGravity && gravityModel != nullptr) ? gravityModel : clothModel;
            if (const cParts* p = space->getParts(gravityPartNo)) gm = p->worldMatrix;
        }
    }
    const Hw::cVec4 g = transformNormal(gravity, gm);

    if (t > 0.0f) {
        for (uint32_t i = 0; i < nodeCount_; ++i) {
            ClothNode& n = nodes_[i];
            n.prev = n.pos;
            addXyz(n.pos, mul(g, t));
            n.pos = add(n.pos, mul(n.vel, t));
            applyWindsToNode(n, t);
            if (isPinned(n)) n.pos = n.pin;
            n.speed = 1.0f;
        }
    }

    if (fixAxis >= 1 && fixAxis <= 3) {
        for (uint32_t i = 0; i < nodeCount_; ++i) {
            ClothNode& n = nodes_[i];
            Hw::cMatrix inv;
            MatrixInverseAffine(&inv, n.part->worldMatrix);
            Hw::cVec4 local = place(n.pos, inv);
            (&local.x)[fixAxis - 1] = 0.0f;
            const float w = n.pos.w;
            n.pos = place(local, n.part->worldMatrix);
            n.pos.w = w;
        }
    }

    stepGround();

    const float pull = std::min(originalRate, 1.0f);
    originalRate = pull;
    for (uint32_t i = 0; i < nodeCount_; ++i) {
        ClothNode& n = nodes_[i];
        const float r = n.origRate > 0.0f ? n.origRate : pull;
        if (r > 0.0f) n.pos = add(n.pos, mul(sub(n.anim, n.pos), r));
    }

    if (firstBundleRate > 0.0f) {
        for (uint32_t i = 0; i < nodeCount_; ++i) {
            ClothNode& n = nodes_[i];
            if (isPinned(n)) n.pos = n.pin;
            const Hw::cVec4 d = sub(*n.parent, n.pos);
            const float dsq = lengthSq3(d);
            if (dsq > n.length * n.length) {
                const float dl = std::sqrt(dsq);
                n.pos = add(n.pos, mul(d, (dl - n.length) * firstBundleRate / dl));
            }
        }
    }

    anglePass();
    for (uint32_t k = 0; k < bundleNum; ++k) constraintIteration(t);
    writeBack(t, didReset);
    if (clothModel->sharedParent == nullptr) clothModel->updateChangedParts();
}

void cCloth::stepGround()
{
    grounded = 0;
    if (!groundCheck) return;
    cModelBase* ground = hitModel != nullptr ? hitModel : clothModel;
    const Hw::cVec4 p = place(ground->position, ground->inverseModelMatrix);
    const Hw::cVec3 from{p.x, p.y + 1.0f, p.z}, to{p.x, p.y - 5.0f, p.z};
    float floor = p.y + groundOffset;
    Hw::cVec3 hit{};
    if (const auto cast = modelHooks().castRayImmediate; cast != nullptr && cast(&hit, from, to, kGroundFilter, "et0502_fall"))
        floor = hit.y;
    for (uint32_t i = 0; i < nodeCount_; ++i) {
        ClothNode& n = nodes_[i];
        if (clothPartSet(n.pinNo) && !(n.pinNo & kPinFollows)) continue;
        Hw::cVec4 local = place(n.pos, ground->inverseModelMatrix);
        if (floor > local.y) {
            local.y = floor;
            const float w = n.pos.w;
            n.pos = place(local, ground->modelMatrix);
            n.pos.w = w;
            if (ground == clothModel) grounded = 1;
        }
    }
}

void cCloth::anglePass()
{
    for (uint32_t i = 0; i < nodeCount_; ++i) {
        ClothNode& n = nodes_[i];
        cParts* part = n.part;
        updateIfAllowed(part);
        Hw::cMatrix& m = part->worldMatrix;
        const Hw::cVec4 r = normalised3(transformNormal(n.dir, m), unitY());
        Hw::cVec4 d = sub(n.pos, *n.parent);
        const float dist = length3(d);
        d = dist > 0.0f ? v4(d.x / dist, d.y / dist, d.z / dist, 0.0f) : unitY();
        float used;
        if (dist < 0.001f * n.length) {
            used = 0.1f * n.length;
            if (dist == 0.0f) d = normalised3(n.offset, unitY());
        } else {
            used = std::min(dist, n.length * expandMax);
        }
        float c = dot3(d, r);
        if (turns(c)) {
            const Hw::cVec4 axis = cross3(r, d);
            float sn = length3(axis);
            if (c < n.cosLimit) {
                float angle = SafeAcos(c);
                if (angle > 1.25f * n.limit) n.speed = 0.25f;
                angle = limitSpringRate * angle + (1.0f - limitSpringRate) * n.limit;
                c = std::cos(angle);
                sn = std::sin(angle);
            }
            rotateRight(m, axis, c, sn);
        }
        setPosition(m, *n.parent);
        const float k = scale != 0.0f ? used / scale : 0.0f;
        n.pos = add(*n.parent, transformNormal(mul(n.dir, k), m));
    }
}

void cCloth::constraintIteration(float t)
{
    for (uint32_t i = 0; i < nodeCount_; ++i) nodes_[i].acc = v4(0.0f, 0.0f, 0.0f, 0.0f);
    if (hitValid) {
        const float rate = hitAdjustRate * t;
        if (!atCenter) {
            for (uint32_t i = 0; i < nodeCount_; ++i) {
                ClothNode& n = nodes_[i];
                if (n.polyA == nullptr || n.polyB == nullptr) continue;
                if (n.polyNo & 0x4000) {
                    pushTriangleOutOfSpheres(*n.parent, *n.polyA, n.pos, thickness, rate);
                    pushTriangleOutOfSpheres(*n.polyA, *n.polyB, n.pos, thickness, rate);
                } else {
                    pushTriangleOutOfSpheres(*n.parent, n.pos, *n.polyA, thickness, rate);
                    pushTriangleOutOfSpheres(*n.polyA, n.pos, *n.polyB, thickness, rate);
                }
            }
        }
        for (uint32_t i = 0; i < nodeCount_; ++i) {
            ClothNode& n = nodes_[i];
            pushNodeOutOfSpheres(n, thickness, rate);
            if (!atCenter) continue;
            if (n.parent != nullptr) {
                const Hw::cVec4 d = pushPointOutOfSpheres(mul(add(*n.parent, n.pos), 0.5f), thickness, rate);
                addXyz(n.pos, d);
                if (n.share < 1.0f) addXyz(*n.parent, d);
            }
            if (n.side != nullptr) {
                const Hw::cVec4 d = pushPointOutOfSpheres(mul(add(*n.side, n.pos), 0.5f), thickness, rate);
                addXyz(n.pos, d);
                addXyz(*n.side, d);
            }
            if (n.parent != nullptr && n.polyA != nullptr && n.polyB != nullptr) {
                Hw::cVec4 d = pushPointOutOfSpheres(mul(add(*n.polyA, n.pos), 0.5f), thickness, rate);
                addXyz(n.pos, d);
                addXyz(*n.polyA, d);
                d = pushPointOutOfSpheres(mul(add(add(n.pos, *n.parent), *n.polyA), 1.0f / 3.0f), thickness, rate);
                addXyz(n.pos, d);
                addXyz(*n.parent, d);
                addXyz(*n.polyA, d);
                d = pushPointOutOfSpheres(mul(add(add(n.pos, *n.polyA), *n.polyB), 1.0f / 3.0f), thickness, rate);
                addXyz(n.pos, d);
                addXyz(*n.polyA, d);
                addXyz(*n.polyB, d);
            }
        }
    }
    // One link: moves the node by its share of the correction and the other
    // end by the rest (or gathers both in late-add mode).
    auto link = [&](ClothNode& n, Hw::cVec4* other, Hw::cVec4* otherAcc, float len, float share, float stiffness) {
        const Hw::cVec4 d = sub(*other, n.pos);
        const float dsq = lengthSq3(d);
        if (!(dsq > 0.0f) || !(dsq > len * len || noStretchy)) return;
        const float dl = std::sqrt(dsq);
        const Hw::cVec4 move = mul(d, (dl - len) * stiffness / dl);
        const Hw::cVec4 mine = mul(move, share), theirs = mul(move, -(1.0f - share));
        if (lateAddMode) {
            addXyz(n.acc, mine);
            if (otherAcc != nullptr) addXyz(*otherAcc, theirs);
        } else {
            addXyz(n.pos, mine);
            addXyz(*other, theirs);
        }
    };
    for (uint32_t k = 0; k < bundleNum2; ++k) {
        for (uint32_t i = 0; i < nodeCount_; ++i) {
            ClothNode& n = nodes_[i];
            if (n.side != nullptr) link(n, n.side, n.sideAcc, n.sideLength, n.sideShare, stretchRate);
            if (n.parent != nullptr) link(n, n.parent, n.parentAcc, n.length, n.share, 1.0f);
        }
        for (uint32_t i = 0; i < nodeCount_; ++i) {
            ClothNode& n = nodes_[i];
            if (lateAddMode) addXyz(n.pos, n.acc);
            n.acc = v4(0.0f, 0.0f, 0.0f, 0.0f);
            if (isPinned(n)) n.pos = n.pin;
        }
    }
}

void cCloth::writeBack(float t, bool didReset)
{
    const float invT = t > 0.0f ? std::min(1.0f / t, 10.0f) : 0.0f;
    for (uint32_t i = 0; i < nodeCount_; ++i) {
        ClothNode& n = nodes_[i];
        if (t > 0.0f) {
            n.vel = didReset ? v4(0.0f, 0.0f, 0.0f, 0.0f) : mul(sub(n.pos, n.prev), speedRate * invT * n.speed);
        }
        cParts* part = n.part;
        if (!clothPartSet(n.parentNo)) n.anchor = row3(part->worldMatrix);
        updateIfAllowed(part);
        if (isPinned(n)) n.pos = n.pin;
        Hw::cMatrix& m = part->worldMatrix;
        if (clothPartSet(n.pinNo) && (n.pinNo & kPinFollows) && pinModel != nullptr && n.pinPart != nullptr) {
            m = n.pinPart->worldMatrix;
            n.pos = add(transformNormal(n.offset, m), row3(m));
        } else {
            const Hw::cVec4 r = normalised3(transformNormal(n.dir, m), unitY());
            const Hw::cVec4 d = normalised3(sub(n.pos, *n.parent), unitY());
            const float c = dot3(d, r);
            if (turns(c)) {
                const Hw::cVec4 axis = cross3(r, d);
                rotateRight(m, axis, c, length3(axis));
            }
            setPosition(m, *n.parent);
        }
        part->partFlags |= cParts::kFlagUpdated;
    }
}

void cCloth::resetPose()
{
    if (!ready || nodeCount_ == 0 || nodes_ == nullptr || clothModel == nullptr) return;
    const float s = scaleOf(clothModel, scalePart, unitY());
    for (uint32_t i = 0; i < nodeCount_; ++i) {
        ClothNode& n = nodes_[i];
        const cParts* part = clothModel->getParts(n.partNo & 0xFFF);
        if (part == nullptr) return;
        const Hw::cMatrix& m = part->worldMatrix;
        n.pos = add(transformNormal(mul(n.offset, s), m), row3(m));
        if (n.parent != &n.anchor) *n.parent = row3(m);
        n.vel = v4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    resetRequest = 0;
}

void cCloth::updateHitSpheres()
{
    hitValid = 0;
    if (hitCount_ == 0 || hits_ == nullptr || hitModel == nullptr) return;
    if (released(hitModel)) {
        hitModel = nullptr;
        return;
    }
    for (uint32_t i = 0; i < hitCount_; ++i) {
        ClothHitSphere& s = hits_[i];
        const cParts* p1 = hitModel->getParts(s.p1);
        const cParts* p2 = hitModel->getParts(s.p2);
        if (p1 == nullptr || p2 == nullptr) return;
        const Hw::cVec4 a = add(transformNormal(s.offset1, p1->worldMatrix), row3(p1->worldMatrix));
        const Hw::cVec4 b = add(transformNormal(s.offset2, p2->worldMatrix), row3(p2->worldMatrix));
        s.centre = add(b, mul(sub(a, b), s.weight));
        s.currentRadius = s.radius * scale;
    }
    hitValid = 1;
}

void cCloth::pushNodeOutOfSpheres(ClothNode& node, float thick, float rate)
{
    for (uint32_t i = 0; i < hitCount_; ++i) {
        const ClothHitSphere& s = hits_[i];
        const float radius = s.currentRadius + scale * thick;
        const Hw::cVec4 d = sub(node.pos, s.centre);
        const float dsq = lengthSq3(d);
        if (dsq > radius * radius) continue;
        const Hw::cVec4 dir = normalised3(dsq == 0.0f ? node.dir : d, unitY());
        const float dl = std::sqrt(dsq);
        node.pos = add(s.centre, mul(dir, dl + (radius - dl) * rate));
        node.pos.w = s.centre.w;
    }
}

Hw::cVec4 cCloth::pushPointOutOfSpheres(const Hw::cVec4& point, float thick, float rate) const
{
    Hw::cVec4 p = point;
    for (uint32_t i = 0; i < hitCount_; ++i) {
        const ClothHitSphere& s = hits_[i];
        const float radius = s.currentRadius + scale * thick;
        const Hw::cVec4 d = sub(p, s.centre);
        const float dsq = lengthSq3(d);
        if (dsq > radius * radius) continue;
        const Hw::cVec4 dir = normalised3(dsq == 0.0f ? v4(0.0f, 0.0f, 1.0f, 0.0f) : d, unitY());
        const float dl = std::sqrt(dsq);
        const float w = p.w;
        p = add(s.centre, mul(dir, dl + (radius - dl) * rate));
        p.w = w;
    }
    return sub(p, point);
}

void cCloth::pushTriangleOutOfSpheres(Hw::cVec4& a, Hw::cVec4& b, Hw::cVec4& c, float thick, float rate) const
{
    const Hw::cVec4 m = mul(add(add(a, b), c), 1.0f / 3.0f);
    const float reach = std::max({length3(sub(a, m)), length3(sub(b, m)), length3(sub(c, m))});
    const Hw::cVec4 normal = normalised3(cross3(sub(b, a), sub(c, a)), unitY());
    for (uint32_t i = 0; i < hitCount_; ++i) {
        const ClothHitSphere& s = hits_[i];
        const float radius = scale * thick + s.currentRadius;
        if (length3(sub(m, s.centre)) > reach + radius) continue;
        const float dist = length3(sub(closestOnTriangle(s.centre, a, b, c), s.centre));
        if (dist > radius) continue;
        const Hw::cVec4 move = mul(normal, (radius - dist) * rate);
        addXyz(a, move);
        addXyz(b, move);
        addXyz(c, move);
    }
}
