// Cloth winds: directional winds and gusts that swing in strength and turn
// about their base part's Y axis.
#include <algorithm>
#include <cmath>

#include "model/Cloth.h"
#include "model/ClothMath.h"
#include "model/Obj.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Random.h"

using namespace cloth;

namespace {
constexpr uint32_t kDirectional = 1;
}  // namespace

void ClothWind::update(const cParts* base, float t)
{
    if (delayLeft > 0.0f) {
        delayLeft -= t;
        currentPower = 0.0f;
        return;
    }
    swingPhase = WrapAngle(swingPhase + swingSpeed * t);
    currentPower = std::clamp((std::sin(swingPhase) * swingRate + 1.0f) * power, 0.0f, 1.0f);
    const float yaw = std::sin(turnPhase) * turnAmplitude;
    if (turnType == 0) turnPhase = WrapAngle(turnPhase + turnSpeed * t);
    Hw::cMatrix m;
    MatrixRotationY(&m, yaw);
    if (base != nullptr) MatrixMultiply(&m, m, base->worldMatrix);
    position = place(offset, m);
    const Hw::cVec4 end = place(offset2, m);
    time += t;
    if (time > timer) {
        time = 0.0f;
        delayLeft = delay;
        if (turnType == 1) turnPhase = WrapAngle(turnPhase + t * turnSpeed);
        else if (turnType == 2) turnPhase = gRandom.RandomRangeFloat(-kPi, kPi);
    }
    if (type == kDirectional) {
        direction = mul(sub(end, position), currentPower);
        return;
    }
    direction = v4(0.0f, 0.0f, 1.0f, 0.0f);
    if (timer > 0.0f) {
        const Hw::cVec4 travelled = mul(sub(end, position), time / timer);
        position = add(position, travelled);
        direction = normalised3(travelled, unitY());
    }
}

void cCloth::updateWinds(float t)
{
    windValid = 0;
    if (windCount_ == 0 || windModel == nullptr) return;
    for (uint32_t i = 0; i < windCount_; ++i) {
        ClothWind& w = winds_[i];
        if (w.partNo == kNoPart) continue;
        const cParts* base = w.partNo < 0 ? windModel : windModel->getParts(w.partNo);
        if (base == nullptr) return;
        w.update(base, t);
    }
    windValid = 1;
}

void cCloth::applyWindsToNode(ClothNode& node, float t) const
{
    if (!windValid || windCount_ == 0 || windModel == nullptr) return;
    for (uint32_t i = 0; i < windCount_; ++i)
        if (winds_[i].partNo != kNoPart) applyWindToNode(node, winds_[i], t);
}

void cCloth::applyWindToNode(ClothNode& node, const ClothWind& wind, float t) const
{
    if (!(wind.currentPower > 0.0f)) return;
    if (wind.type == kDirectional) {
        const Hw::cVec4 push = mul(wind.direction, t);
        node.pos.x += push.x;
        node.pos.y += push.y;
        node.pos.z += push.z;
        return;
    }
    const Hw::cVec4 d = sub(node.pos, wind.position);
    const float dsq = lengthSq3(d);
    if (dsq > wind.radius * wind.radius || dsq == 0.0f) return;
    const float dl = std::sqrt(dsq);
    const Hw::cVec4 n = mul(d, 1.0f / dl);
    if (dot3(wind.direction, n) < 0.0f) return;
    const float k = (wind.radius - dl) * wind.currentPower * t;
    node.pos.x += n.x * k;
    node.pos.y += n.y * k;
    node.pos.z += n.z * k;
}
