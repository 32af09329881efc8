#include "animation/RigOperatorBinding.h"

#include <cmath>
#include <cstring>

#include "model/Obj.h"
#include "system/file/ErrorLog.h"
#include "system/hash/NameHash.h"
#include "system/math/Angle.h"
#include "system/math/FastTrig.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

namespace Animation {

namespace {

template <class T>
T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr const char* kNames[kRigOperatorNameCount] = {
    // Operator kinds: the six evaluated ones, then three that have no step.
    "AxisRollOp", "AxisRollBlendOp", "AxisRollMoveOp", "CopyRotateOp", "YawPitchRotateOp", "YawPitchRotateAxisOp",
    "RollDriverOp", "BendRollDriverOp", "RotateDriverOp",
    // Ports.
    "Outlocal", "InSource", "OutXform", "Inlocal", "InXform", "SrcXform",
    // Parameters read by the evaluated kinds.
    "RotateAxis", "RotateRate", "MoveAxis", "MoveType", "MoveRate", "MoveMin", "MoveMax", "EtcRate", "Rate", "YawAxis",
    "PitchAxis", "YawRate", "YawMin", "YawMax", "PitchRate", "PitchMin", "PitchMax", "aimVecX", "aimVecY", "aimVecZ",
    "upVecX", "upVecY", "upVecZ",
    // Parameters no kind reads.
    "Enable", "Weight", "Weight_1_", "X", "Y", "Z", "Mute", "Debug", "AlwaysEvaluate"};

enum Name {
    kAxisRollOp, kAxisRollBlendOp, kAxisRollMoveOp, kCopyRotateOp, kYawPitchRotateOp, kYawPitchRotateAxisOp,
    kRollDriverOp, kBendRollDriverOp, kRotateDriverOp,
    kOutlocal, kInSource, kOutXform, kInlocal, kInXform, kSrcXform,
    kRotateAxis, kRotateRate, kMoveAxis, kMoveType, kMoveRate, kMoveMin, kMoveMax, kEtcRate, kRate, kYawAxis,
    kPitchAxis, kYawRate, kYawMin, kYawMax, kPitchRate, kPitchMin, kPitchMax, kAimVecX, kAimVecY, kAimVecZ,
    kUpVecX, kUpVecY, kUpVecZ,
};

struct NameTable {
    RigOperatorName names[kRigOperatorNameCount];
    NameTable()
    {
        for (int i = 0; i < kRigOperatorNameCount; ++i) names[i] = {NameHash(kNames[i]), kNames[i]};
    }
};

const NameTable& table()
{
    static const NameTable t;
    return t;
}

uint32_t hashOf(Name n) { return table().names[n].hash; }

// The f32 constants of the yaw and pitch step.
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kRadiansPerDegree = 0.01745329238474369f;
constexpr float kTwoOverPi = 0.6366197466850281f;

constexpr Hw::cQuat kIdentity{{0.0f, 0.0f, 0.0f}, 1.0f};

bool unitAxis(uint32_t index, float sign, Hw::cVec3* out)
{
    if (index > 2) return false;
    *out = {0.0f, 0.0f, 0.0f};
    (&out->x)[index] = sign;
    return true;
}

Hw::cQuat slerpFromIdentity(const Hw::cQuat& q, float t)
{
    Hw::cQuat r;
    QuaternionSlerp(&r, kIdentity, q, t);
    return r;
}

// a then b.
Hw::cQuat then(const Hw::cQuat& a, const Hw::cQuat& b)
{
    Hw::cQuat r;
    QuaternionMultiply(&r, a, b);
    return r;
}

Hw::cQuat conj(const Hw::cQuat& q) { return {{-q.x, -q.y, -q.z}, q.w}; }

Hw::cVec3 rotate(const Hw::cVec3& v, const Hw::cQuat& q)
{
    Hw::cVec3 r;
    RotateVectorByQuaternion(&r, v, q);
    return r;
}

Hw::cQuat fromTo(const Hw::cVec3& a, const Hw::cVec3& b)
{
    Hw::cQuat r;
    QuaternionBetweenVectors(&r, a, b);
    return r;
}

Hw::cVec3 cross(const Hw::cVec3& a, const Hw::cVec3& b)
{
    Hw::cVec3 r;
    Vec3Cross(&r, a, b);
    return r;
}

// The swing R turning A to where Qs takes it and the twist T about A
// (Qs = T then R).
struct SwingTwist {
    Hw::cVec3 v;
    Hw::cQuat swing, twist;
};
SwingTwist swingTwist(const Hw::cQuat& qs, const Hw::cVec3& a)
{
    SwingTwist s;
    s.v = rotate(a, qs);
    s.swing = fromTo(a, s.v);
    s.twist = then(qs, conj(s.swing));
    return s;
}

float clampLowFirst(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

Hw::cVec3 unitOrUp(const Hw::cVec3& v)
{
    const float l2 = Vec3Dot(v, v);
    if (!(l2 > 0.0f) || std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) return {0.0f, 1.0f, 0.0f};
    const float s = 1.0f / std::sqrt(l2);
    const Hw::cVec3 r{v.x * s, v.y * s, v.z * s};
    if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z)) return {0.0f, 1.0f, 0.0f};
    return r;
}

Hw::cQuat yawPitch(const RigOperatorView& view, const Hw::cQuat& qs, const Hw::cVec3& f, const Hw::cVec3& u,
                   const Hw::cVec3& l)
{
    const Hw::cVec3 v = rotate(f, qs);
    const float theta = fasttrig::SafeAcos(Vec3Dot(f, v) / (Vec3Length(f) * Vec3Length(v)));
    const float a = -Vec3Dot(v, l), b = Vec3Dot(v, u);
    const float phi = fasttrig::Atan2(std::fabs(b), std::fabs(a)) * kTwoOverPi;
    const float yaw = clampLowFirst((a >= 0.0f ? 1.0f - phi : phi - 1.0f) * theta * view.getFloatParam(hashOf(kYawRate)),
                                    view.getFloatParam(hashOf(kYawMin)) * kRadiansPerDegree,
                                    view.getFloatParam(hashOf(kYawMax)) * kRadiansPerDegree);
    const float pitch = clampLowFirst((b >= 0.0f ? phi : -phi) * theta * view.getFloatParam(hashOf(kPitchRate)),
                                      view.getFloatParam(hashOf(kPitchMin)) * kRadiansPerDegree,
                                      view.getFloatParam(hashOf(kPitchMax)) * kRadiansPerDegree);
    const float s = std::fabs(yaw) + std::fabs(pitch);
    float us = 0.0f, ws = 0.0f;
    if (!(s < 1e-10f)) {
        __m128 sines, cosines;
        fasttrig::SinCos4(_mm_setr_ps(s, kHalfPi * pitch / s, -kHalfPi * yaw / s, 0.0f), &sines, &cosines);
        alignas(16) float v[4];
        _mm_store_ps(v, sines);
        us = v[0] * v[1];
        ws = v[0] * v[2];
    }
    float c = std::sqrt(std::fmax(0.0f, 1.0f - us * us - ws * ws));
    c = std::fmin(c, 1.0f);
    if (s > kHalfPi) c = -c;
    const Hw::cVec3 d{c * f.x + us * u.x + ws * l.x, c * f.y + us * u.y + ws * l.y, c * f.z + us * u.z + ws * l.z};
    return fromTo(f, d);
}

// One operator; false when it leaves its part alone.
bool run(const RigOperatorView& view)
{
    const uint32_t kind = view.kind();
    const NameTable& t = table();
    int which = -1;
    for (int k = kAxisRollOp; k <= kYawPitchRotateAxisOp; ++k)
        if (t.names[k].hash == kind) which = k;
    if (which < 0) return false;

    cParts* p = view.getOutputPart(hashOf(kOutlocal));
    if (!p || (p->partFlags & cParts::kFlagNoRigOperator)) return false;
    const cParts* s = view.getInputPart(hashOf(kInSource));
    if (!s) return false;
    Hw::cQuat qs;
    QuaternionFromEuler(&qs, Hw::cVec3{s->angles.x, s->angles.y, s->angles.z});

    Hw::cQuat result;
    switch (which) {
    case kCopyRotateOp:
        result = slerpFromIdentity(qs, view.getFloatParam(hashOf(kRate)));
        break;
    case kAxisRollOp:
    case kAxisRollBlendOp: {
        Hw::cVec3 a;
        if (!unitAxis(view.getIntParam(hashOf(kRotateAxis)), -1.0f, &a)) return false;
        const SwingTwist st = swingTwist(qs, a);
        result = slerpFromIdentity(st.twist, view.getFloatParam(hashOf(kRotateRate)));
        if (which == kAxisRollBlendOp)
            result = then(result, slerpFromIdentity(st.swing, view.getFloatParam(hashOf(kEtcRate))));
        break;
    }
    case kAxisRollMoveOp: {
        const uint32_t ra = view.getIntParam(hashOf(kRotateAxis)), ma = view.getIntParam(hashOf(kMoveAxis));
        Hw::cVec3 a, m;
        if (ra == ma || !unitAxis(ra, 1.0f, &a) || !unitAxis(ma, 1.0f, &m)) return false;
        const SwingTwist st = swingTwist(qs, a);
        result = slerpFromIdentity(st.twist, view.getFloatParam(hashOf(kRotateRate)));
        const float d = Vec3Dot(st.v, cross(m, a));
        const float moved = clampLowFirst(d * view.getFloatParam(hashOf(kMoveRate)), view.getFloatParam(hashOf(kMoveMin)),
                                          view.getFloatParam(hashOf(kMoveMax)));
        const uint32_t type = view.getIntParam(hashOf(kMoveType));
        if (type <= 2) (&p->position.x)[type] = moved / 10.0f;
        break;
    }
    case kYawPitchRotateOp: {
        const uint32_t ya = view.getIntParam(hashOf(kYawAxis)), pa = view.getIntParam(hashOf(kPitchAxis));
        Hw::cVec3 u, l;
        if (ya == pa || !unitAxis(ya, 1.0f, &u) || !unitAxis(pa, 1.0f, &l)) return false;
        result = yawPitch(view, qs, cross(u, l), u, l);
        break;
    }
    default: {  // kYawPitchRotateAxisOp
        auto vec = [&](Name x) {
            return Hw::cVec3{view.getFloatParam(hashOf(x)), view.getFloatParam(hashOf(Name(x + 1))),
                             view.getFloatParam(hashOf(Name(x + 2)))};
        };
        const Hw::cVec3 f = unitOrUp(vec(kAimVecX)), up = unitOrUp(vec(kUpVecX));
        const Hw::cVec3 l = unitOrUp(cross(f, up));
        const Hw::cVec3 u = unitOrUp(cross(l, f));
        result = yawPitch(view, qs, f, u, l);
        break;
    }
    }
    EulerFromQuaternion4(&p->angles, result, 5);
    return true;
}

const uint8_t* findPort(const uint8_t* list, uint8_t count, uint32_t hash)
{
    for (uint8_t i = 0; i < count; ++i)
        if (load<uint32_t>(list + size_t(i) * RigOperatorView::kPortSize) == hash)
            return list + size_t(i) * RigOperatorView::kPortSize;
    return nullptr;
}

const uint8_t* findParameter(const RigOperatorView& v, uint32_t hash)
{
    for (uint8_t i = 0; i < v.parameterCount; ++i)
        if (load<uint32_t>(v.parameters + size_t(i) * RigOperatorView::kParameterSize) == hash)
            return v.parameters + size_t(i) * RigOperatorView::kParameterSize;
    return nullptr;
}

cParts* partOf(cObj* model, int32_t number)
{
    if (!model || number < 0) return nullptr;
    return model->getParts(number);
}

}  // namespace

const RigOperatorName* rigOperatorNames() { return table().names; }

uint32_t RigOperatorView::kind() const { return load<uint32_t>(record); }

int32_t RigOperatorView::findOutputPartNo(uint32_t hash) const
{
    const uint8_t* port = findPort(outputs, outputCount, hash);
    return port ? load<int32_t>(port + 4) : -1;
}

int32_t RigOperatorView::findInputPartNo(uint32_t hash) const
{
    const uint8_t* port = findPort(inputs, inputCount, hash);
    return port ? load<int32_t>(port + 4) : -1;
}

cParts* RigOperatorView::getOutputPart(uint32_t hash) const { return partOf(model, findOutputPartNo(hash)); }
cParts* RigOperatorView::getInputPart(uint32_t hash) const { return partOf(model, findInputPartNo(hash)); }

uint32_t RigOperatorView::getIntParam(uint32_t hash) const
{
    const uint8_t* p = findParameter(*this, hash);
    if (!p) return 0;
    const uint32_t type = load<uint32_t>(p + 4);
    return type == 0 || type == 2 ? load<uint32_t>(p + 8) : 0;
}

float RigOperatorView::getFloatParam(uint32_t hash) const
{
    const uint8_t* p = findParameter(*this, hash);
    return p && load<uint32_t>(p + 4) == 1 ? load<float>(p + 8) : 0.0f;
}

bool RigOperatorBinding::setData(const void* image, uint32_t size)
{
    data = operators = nullptr;
    count = 0;
    if (!image || !size) return false;
    const auto* base = static_cast<const uint8_t*>(image);
    auto refuse = [&](const char* why, uint32_t index) {
        Hw::cErrorLog::instance().warning("rig-operator file of %u bytes not bound: %s (operator %u)", size, why, index);
        return false;
    };
    if (size < kHeaderSize) return refuse("shorter than its header", 0);
    const uint32_t n = load<uint32_t>(base + 8);
    if (uint64_t(kHeaderSize) + uint64_t(n) * 4 > size) return refuse("offset table outside the file", n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = load<uint32_t>(base + kHeaderSize + size_t(i) * 4);
        if (uint64_t(at) + kRecordHeaderSize > size) return refuse("record outside the file", i);
        const uint8_t* r = base + at;
        const uint64_t end = uint64_t(at) + kRecordHeaderSize + uint64_t(r[4] + r[5]) * RigOperatorView::kPortSize +
                             uint64_t(r[6]) * RigOperatorView::kParameterSize;
        if (end > size) return refuse("record lists outside the file", i);
    }
    data = image;
    operators = base + kHeaderSize;
    count = n;
    return true;
}

bool RigOperatorBinding::getView(uint32_t index, RigOperatorView* view) const
{
    if (!data || index >= count) return false;
    const auto* base = static_cast<const uint8_t*>(data);
    const uint8_t* r = base + load<uint32_t>(static_cast<const uint8_t*>(operators) + size_t(index) * 4);
    view->model = model;
    view->record = r;
    view->outputCount = r[4];
    view->inputCount = r[5];
    view->parameterCount = r[6];
    view->outputs = r + kRecordHeaderSize;
    view->inputs = view->outputs + size_t(view->outputCount) * RigOperatorView::kPortSize;
    view->parameters = view->inputs + size_t(view->inputCount) * RigOperatorView::kPortSize;
    return true;
}

void RigOperatorBinding::evaluate()
{
    if (!model || !data) return;
    RigOperatorView view;
    for (uint32_t i = 0; i < count; ++i)
        if (getView(i, &view)) run(view);
}

}  // namespace Animation
