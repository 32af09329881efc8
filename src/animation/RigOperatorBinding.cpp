#include "animation/RigOperatorBinding.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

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

Hw::cQuat yawPitch(const RigOperatorStep& step, const Hw::cQuat& qs)
{
    const Hw::cVec3& f = step.forward;
    const Hw::cVec3& u = step.up;
    const Hw::cVec3& l = step.left;
    const Hw::cVec3 v = rotate(f, qs);
    const float theta = fasttrig::SafeAcos(Vec3Dot(f, v) / (step.forwardLength * Vec3Length(v)));
    const float a = -Vec3Dot(v, l), b = Vec3Dot(v, u);
    const float phi = fasttrig::Atan2(std::fabs(b), std::fabs(a)) * kTwoOverPi;
    const float yaw = clampLowFirst((a >= 0.0f ? 1.0f - phi : phi - 1.0f) * theta * step.yawRate, step.yawMin, step.yawMax);
    const float pitch = clampLowFirst((b >= 0.0f ? phi : -phi) * theta * step.pitchRate, step.pitchMin, step.pitchMax);
    const float s = std::fabs(yaw) + std::fabs(pitch);
    float us = 0.0f, ws = 0.0f;
    if (!(s < 1e-10f)) {
        __m128 sines, cosines;
        fasttrig::SinCos4(_mm_setr_ps(s, kHalfPi * pitch / s, -kHalfPi * yaw / s, 0.0f), &sines, &cosines);
        alignas(16) float sv[4];
        _mm_store_ps(sv, sines);
        us = sv[0] * sv[1];
        ws = sv[0] * sv[2];
    }
    float c = std::sqrt(std::fmax(0.0f, 1.0f - us * us - ws * ws));
    c = std::fmin(c, 1.0f);
    if (s > kHalfPi) c = -c;
    const Hw::cVec3 d{c * f.x + us * u.x + ws * l.x, c * f.y + us * u.y + ws * l.y, c * f.z + us * u.z + ws * l.z};
    return fromTo(f, d);
}

// Reads one record into its step; a kind with no step, a missing port or
// an axis outside 0-2 (or two equal axes) leaves the step skipped.
RigOperatorStep readStep(const RigOperatorView& view)
{
    RigOperatorStep step;
    const uint32_t kind = view.kind();
    const NameTable& t = table();
    int which = -1;
    for (int k = kAxisRollOp; k <= kYawPitchRotateAxisOp; ++k)
        if (t.names[k].hash == kind) which = k;
    if (which < 0) return step;
    step.output = view.findOutputPartNo(hashOf(kOutlocal));
    step.input = view.findInputPartNo(hashOf(kInSource));
    if (step.output < 0 || step.input < 0) return step;
    auto real = [&](Name n) { return view.getFloatParam(hashOf(n)); };
    auto integer = [&](Name n) { return view.getIntParam(hashOf(n)); };
    auto yawPitchLimits = [&] {
        step.yawRate = real(kYawRate);
        step.yawMin = real(kYawMin) * kRadiansPerDegree;
        step.yawMax = real(kYawMax) * kRadiansPerDegree;
        step.pitchRate = real(kPitchRate);
        step.pitchMin = real(kPitchMin) * kRadiansPerDegree;
        step.pitchMax = real(kPitchMax) * kRadiansPerDegree;
        step.forwardLength = Vec3Length(step.forward);
    };
    switch (which) {
    case kCopyRotateOp:
        step.rate = real(kRate);
        break;
    case kAxisRollOp:
    case kAxisRollBlendOp:
        if (!unitAxis(integer(kRotateAxis), -1.0f, &step.axis)) return step;
        step.rate = real(kRotateRate);
        step.etcRate = real(kEtcRate);
        break;
    case kAxisRollMoveOp: {
        const uint32_t ra = integer(kRotateAxis), ma = integer(kMoveAxis);
        Hw::cVec3 m;
        if (ra == ma || !unitAxis(ra, 1.0f, &step.axis) || !unitAxis(ma, 1.0f, &m)) return step;
        step.moveDirection = cross(m, step.axis);
        step.rate = real(kRotateRate);
        step.moveRate = real(kMoveRate);
        step.moveMin = real(kMoveMin);
        step.moveMax = real(kMoveMax);
        step.moveType = integer(kMoveType);
        break;
    }
    case kYawPitchRotateOp: {
        const uint32_t ya = integer(kYawAxis), pa = integer(kPitchAxis);
        if (ya == pa || !unitAxis(ya, 1.0f, &step.up) || !unitAxis(pa, 1.0f, &step.left)) return step;
        step.forward = cross(step.up, step.left);
        yawPitchLimits();
        break;
    }
    default: {  // kYawPitchRotateAxisOp
        auto vec = [&](Name x) { return Hw::cVec3{real(x), real(Name(x + 1)), real(Name(x + 2))}; };
        step.forward = unitOrUp(vec(kAimVecX));
        const Hw::cVec3 up = unitOrUp(vec(kUpVecX));
        step.left = unitOrUp(cross(step.forward, up));
        step.up = unitOrUp(cross(step.left, step.forward));
        yawPitchLimits();
        break;
    }
    }
    step.kind = uint8_t(which);
    return step;
}

}  // namespace

// One operator on the model's parts.
void RigOperatorBinding::run(RigOperatorStep& step)
{
    if (step.kind == RigOperatorStep::kSkip) return;
    cParts* p = model->getParts(step.output);
    if (!p || (p->partFlags & cParts::kFlagNoRigOperator)) return;
    const cParts* s = model->getParts(step.input);
    if (!s) return;
    // The rotation depends on the three angles alone: the same bits give the
    // same rotation.
    const Hw::cVec3 angles{s->angles.x, s->angles.y, s->angles.z};
    const RigOperatorStep* same = step.sameSource >= 0 ? &steps[size_t(step.sameSource)] : nullptr;
    Hw::cQuat qs;
    if (same && same->hasSource && std::memcmp(&same->sourceAngles, &angles, sizeof angles) == 0)
        qs = same->sourceRotation;
    else
        QuaternionFromEuler(&qs, angles);
    step.hasSource = true;
    step.sourceAngles = angles;
    step.sourceRotation = qs;

    Hw::cQuat result;
    switch (step.kind) {
    case kCopyRotateOp:
        result = slerpFromIdentity(qs, step.rate);
        break;
    case kAxisRollOp:
    case kAxisRollBlendOp: {
        const SwingTwist st = swingTwist(qs, step.axis);
        result = slerpFromIdentity(st.twist, step.rate);
        if (step.kind == kAxisRollBlendOp) result = then(result, slerpFromIdentity(st.swing, step.etcRate));
        break;
    }
    case kAxisRollMoveOp: {
        const SwingTwist st = swingTwist(qs, step.axis);
        result = slerpFromIdentity(st.twist, step.rate);
        const float d = Vec3Dot(st.v, step.moveDirection);
        const float moved = clampLowFirst(d * step.moveRate, step.moveMin, step.moveMax);
        if (step.moveType <= 2) (&p->position.x)[step.moveType] = moved / 10.0f;
        break;
    }
    default:  // the two yaw and pitch kinds
        result = yawPitch(step, qs);
        break;
    }
    EulerFromQuaternion4(&p->angles, result, 5);
}

namespace {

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
    steps.clear();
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
    steps.resize(n);
    RigOperatorView view;
    for (uint32_t i = 0; i < n; ++i)
        if (getView(i, &view)) steps[i] = readStep(view);
    std::unordered_map<int32_t, int32_t> lastReader;
    for (uint32_t i = 0; i < n; ++i) {
        if (steps[i].kind == RigOperatorStep::kSkip) continue;
        auto [at, added] = lastReader.try_emplace(steps[i].input, int32_t(i));
        if (!added) {
            steps[i].sameSource = at->second;
            at->second = int32_t(i);
        }
    }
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
    for (RigOperatorStep& step : steps) run(step);
}

}  // namespace Animation
