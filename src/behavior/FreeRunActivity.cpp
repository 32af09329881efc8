#include "behavior/FreeRunActivity.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "behavior/BehaviorUtility.h"
#include "behavior/Entity.h"
#include "havok/collision/RigidBodyUserData.h"
#include "lib/archive/Archive.h"
#include "lib/archive/InputBxmArchive.h"
#include "managers/GameWork.h"
#include "phase/PhaseManager.h"
#include "platform/physics/PhysicsKit.h"
#include "system/flags/GameFlags.h"

namespace {

using V4 = Hw::cVec4;

V4 vec(float x, float y, float z) { return V4{{x, y, z}, 0.0f}; }
V4 operator+(const V4& a, const V4& b) { return vec(a.x + b.x, a.y + b.y, a.z + b.z); }
V4 operator-(const V4& a, const V4& b) { return vec(a.x - b.x, a.y - b.y, a.z - b.z); }
V4 operator*(const V4& a, float s) { return vec(a.x * s, a.y * s, a.z * s); }
V4 raised(const V4& a, float s) { return vec(a.x, a.y + s, a.z); }
float dot(const V4& a, const V4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float horizontalDistance(const V4& a, const V4& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// ---- Cast helpers -------------------------------------------------------
// Straight rays through the actors' probes with the player's group, each
// handed to the debug hooks (and the observer) with the check's label.

// The label of the casts being made (the check's name).
thread_local const char* tLabel = "";
FreeRunActivity::CastObserver gObserver = nullptr;

struct LabelScope {
    explicit LabelScope(const char* label) : saved(tLabel) { tLabel = label; }
    ~LabelScope() { tLabel = saved; }
    const char* saved;
};

struct CastHit {
    V4 position{};
    V4 normal{};
    phys::RigidBody* body = nullptr;
    uint32_t bodyFlags = 0;
};

BehaviorUtility::CastRequest makeRequest(const V4& from, const V4& to, uint32_t layer, uint32_t group)
{
    BehaviorUtility::CastRequest request;
    request.from = from;
    request.to = to;
    request.layer = layer;
    request.group = group;
    return request;
}

bool runCast(BehaviorUtility::CastResult* result, const BehaviorUtility::CastRequest& request, uint32_t kind)
{
    BehaviorUtility::drawCastRequest(&request, BehaviorUtility::kDebugColour, BehaviorUtility::kDebugGroup, tLabel);
    const bool hit = BehaviorUtility::checkRay(result, &request) != 0;
    BehaviorUtility::drawCastResult(result, BehaviorUtility::kDebugColour, BehaviorUtility::kDebugGroup, tLabel);
    if (gObserver != nullptr) gObserver(request.from, request.to, request.layer, request.group, kind, hit, tLabel);
    return hit;
}

bool castRay(CastHit* out, const V4& from, const V4& to, uint32_t layer, uint32_t group)
{
    BehaviorUtility::CastResult result;
    if (!runCast(&result, makeRequest(from, to, layer, group), FreeRunActivity::kCastSingle)) return false;
    if (out != nullptr) {
        out->position = result.hitPosition;
        out->normal = result.hitNormal;
        out->body = result.body;
        out->bodyFlags = result.bodyFlags;
    }
    return true;
}

bool castRayAny(const V4& from, const V4& to, uint32_t layer, uint32_t group)
{
    return castRay(nullptr, from, to, layer, group);
}

bool measureThickness(float* out, const V4& start, const V4& dir, float maxLength, phys::RigidBody* body,
                      uint32_t layer, uint32_t group)
{
    BehaviorUtility::ThicknessRequest request;
    request.start = start;
    request.dir = dir;
    request.maxLength = maxLength;
    request.body = body;
    request.layer = layer;
    request.group = group;
    const bool ok = BehaviorUtility::measureThickness(out, &request) != 0;
    if (gObserver != nullptr)
        gObserver(start, start + dir * maxLength, layer, group, FreeRunActivity::kCastThickness, ok, tLabel);
    return ok;
}

// ---- Parameter table ----------------------------------------------------

struct ParameterRow {
    const char* name;
    float value;
};

constexpr ParameterRow kParameterRows[FreeRunActivity::Parameter::kCount] = {
    {"kThresholdBase", 0.01f},
    {"kThicknessOfGround", 0.098f},
    {"kThicknessOfWall", 0.1f},
    {"kThresholdHeightOfSpecialLanding", 10.0f},
    {"kFrontMaxLenght", 10.0f},
    {"kUpMxLength", 10.0f},
    {nullptr, 1.0f},
    {"kThresholdAtCenterOfThickness", 2.0f},
    {"kTurnMaxAngleForSliding", 0.034906585f},
    {"kTurnRateForSliding", 0.1f},
    {"kDistanceOfSliding", 5.0f},
    {"kTurnMaxAngleForDiveRoll", 0.034906585f},
    {"kTurnRateForDiveRoll", 0.1f},
    {"kDistanceOfDiveRoll", 2.0f},
    {"kDistanceOfHorizotalBar", 4.0f},
    {"kWidthOfHorizontalBar", 1.0f},
    {"kHeightOfHorizontalBar", 3.0f},
    {"kBaseDistanceOfCliff", 6.0f},
    {"kBaseDistanceOfShortCliff", 2.0f},
    {"kBaseDistanceOfMiddleCliff", 4.0f},
    {"kBaseDistanceOfLongCliff", 4.0f},
    {"kMinDistanceOfCliff", 0.2f},
    {"kMaxDistanceOfCliff", 6.0f},
    {"kThreasholdDistanceOfCliff", 0.99f},
    {"kThreasholdHeightOfCliff", 0.2f},
    {"kBaseHeightOfCliff", 1.0f},
    {"kMinHeightOfCliff", 0.0f},
    {"kMaxHeightOfCliff", 3.0f},
    {"kMaxDistanceCliffAheadShortCliff", 1.5f},
    {"kMaxDistanceOfBetweenToFootAhead", 1.5f},
    {"kMaxDistanceOfShortCliff", 4.0f},
    {"kMaxHeightOfShortCliff", 1.0f},
    {"kSwitchDistanceOfShortCliff", 3.0f},
    {"kSwitchHeightOfShortCliff", 0.15f},
    {"kSwitchDistanceOfLongCliff", 4.0f},
    {"kMaxThicknessOfShortCliff", 1.5f},
    {"kBaseDistanceOfUnevenCliff", 2.0f},
    {"kMinDistanceOfUnevenCliff", 1.0f},
    {"kMaxDistanceOfUnevenCliff", 4.0f},
    {"kBaseHeightOfUnevenCliff", 1.0f},
    {"kMinHeightOfUnevenCliff", 0.5f},
    {"kMaxHeightOfUnevenCliff", 2.0f},
    {"kHopThicknessOfUnevenCliff", 2.5f},
    {"kMinDistanceOfDownwardCliff", 2.0f},
    {"kBaseDistanceOfLowObstacle", 1.0f},
    {"kMinDistanceOfLowObstacle", 0.9f},
    {"kMaxDistanceOfLowObstacle", 1.0f},
    {"kBaseHeightOfLowObstacle", 1.0f},
    {"kMinHeightOfLowObstacle", 0.5f},
    {"kMaxHeightOfLowObstacle", 1.0f},
    {"kBaseDistanceOfMiddleObstacle", 2.0f},
    {"kMinDistanceOfMiddleObstacle", 1.5f},
    {"kMaxDistanceOfMiddleObstacle", 2.0f},
    {"kBaseHeightOfMiddleObstacle", 1.0f},
    {"kMinHeightOfMiddleObstacle", 1.0f},
    {"kMaxHeightOfMiddleObstacle", 2.0f},
    {"kHopThicknessOfMiddleObstacle", 2.5f},
    {"kBaseDistanceOfHighObstacle", 3.0f},
    {"kMinDistanceOfHighObstacle", 0.0f},
    {"kMaxDistanceOfHighObstacle", 3.0f},
    {"kMinHeightOfHighObstacle", 2.01f},
    {"kMaxHeightOfHighObstacle", 3.0f},
    {"kSpeedRateOfHighObstacle", 1.5f},
    {"kBaseDistanceOfMostHighObstacle", 3.0f},
    {"kMinDistanceOfMostHighObstacle", 0.0f},
    {"kMaxDistanceOfMostHighObstacle", 3.0f},
    {nullptr, 5.0f},
    {"kMinHeightOfMostHighObstacle", 3.01f},
    {"kMaxHeightOfMostHighOBstacle", 5.0f},
    {"kMaxDistanceOfCatLeap", 6.0f},
    {"kMinHeightOfCatLeap", 0.5f},
    {"kThicknessOfWallHop", 0.5f},
    {"kThicknessOfWallOver", 1.1f},
    {"kAbsorbDistanceOfWallEdgeGrabFromOver", 1.0f},
    {"kAbosrbHeightOfWallEdgeGrabFromOver", 1.0f},
    {"kDistanceOfWallEdgeGrabFromOver", 1.0f},
    {"kMinHeightOfWallEdgeGrabFromOver", 0.8f},
    {"kMaxHeightOfWallEdgeGrabFromOver", 1.0f},
    {"kAbsorbDistanceOfWallEdgeGrabFromBelow", 1.0f},
    {"kAbosrbHeightOfWallEdgeGrabFromBelow", 1.0f},
    {"kDistanceOfWallEdgeGrabFromBelow", 1.0f},
    {"kMinHeightOfWallEdgeGrabFromBelow", 1.0f},
    {"kMaxHeightOfWallEdgeGrabFromBelow", 1.2f},
};

// The file's order: the table's, with four runs reordered.
constexpr uint8_t kWriteOrder[FreeRunActivity::Parameter::kNamedCount] = {
    0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 33, 35, 36, 39, 37, 38, 40, 41, 42,
    43, 44, 45, 46, 47, 48, 49, 50, 53, 51, 52, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    64, 65, 67, 68, 70, 69, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82,
};

bool serializeNamedFloat(lib::Archive& archive, const char* name, float& value)
{
    if (!archive.beginNode(name, lib::TypeIdOf<float>::get())) return false;
    const bool ok = archive.serialize(value);
    archive.endNode(name, lib::TypeIdOf<float>::get());
    return ok;
}

bool serializeNamedBoolWord(lib::Archive& archive, const char* name, uint32_t& word)
{
    if (!archive.beginNode(name, FreeRunFlag::kValueTypeId)) return false;
    bool value = word != 0;
    const bool ok = archive.serialize(value);
    if (ok && archive.isInput()) word = value ? 1u : 0u;
    archive.endNode(name, FreeRunFlag::kValueTypeId);
    return ok;
}

}  // namespace

// ---- FreeRunFlag --------------------------------------------------------

FreeRunFlag::FreeRunFlag(Hw::cHeap* heap, const void* data, uint32_t size) : allocator(heap)
{
    if (data == nullptr) return;
    sys::InputBxmArchive archive;
    if (!archive.open(data, size)) return;
    if (!archive.beginNode("root", 0)) return;
    readFreeRunFlagElement(archive, "freeRunFlag", *this);
    archive.endNode("root", 0);
}

bool FreeRunFlag::serialize(lib::Archive& archive)
{
    bool ok = serializeNamedBoolWord(archive, "dashGearSingle", dashGearSingle);
    ok = serializeNamedBoolWord(archive, "wallRunFromJumpOnly", wallRunFromJumpOnly) && ok;
    return ok;
}

bool readFreeRunFlagElement(lib::Archive& archive, const char* name, FreeRunFlag& record)
{
    const uint32_t typeId = lib::TypeIdOf<FreeRunFlag>::get();
    if (!archive.beginNode(name, typeId)) return false;
    const bool ok = record.serialize(archive);
    archive.endNode(name, typeId);
    return ok;
}

// ---- Ballistics ---------------------------------------------------------

bool computeJumpLaunch(float* outAngle, float* outSpeed, float distance, float height, float gravity)
{
    if (!(gravity > 0.0f) || !(height > 0.0f) || !std::isfinite(gravity) || !std::isfinite(height)) {
        *outAngle = 0.0f;
        *outSpeed = 0.0f;
        return false;
    }
    const float t = std::sqrt(2.0f * gravity * height) / gravity;
    const float vy = gravity * t;
    const float vx = distance / t;
    *outSpeed = std::sqrt(vx * vx + vy * vy);
    *outAngle = std::atan2(vy, vx);
    return true;
}

bool findJumpAngle(float* outAngle, float distance, float height, float gravity, float speed)
{
    constexpr float kDegree = 3.14159265358979f / 180.0f;
    for (int a = 60; a >= 0; --a) {
        const float rad = float(a) * kDegree;
        const float vy = std::sin(rad) * speed;
        const float t = (vy + std::sqrt(vy * vy + 2.0f * gravity * height)) / gravity;
        const float x = t * std::cos(rad) * speed;
        if (distance < x && x < distance + 1.0f) {
            *outAngle = rad;
            return true;
        }
    }
    *outAngle = 0.7853982f;
    return false;
}

float roundToDecimal(float value, int32_t exponent)
{
    static constexpr float kPowers[14] = {1e-6f, 1e-5f, 1e-4f, 1e-3f, 1e-2f, 1e-1f, 1e0f,
                                          1e1f,  1e2f,  1e3f,  1e4f,  1e5f,  1e6f,  1e7f};
    if (exponent < -6 || exponent > 7) return value;
    const int32_t up = 1 - exponent;
    if (up < -6 || up > 7) return value;
    const float scaled = value * kPowers[up + 6];
    // Out of the integer range (or not a number): nothing to round.
    if (!(std::fabs(scaled) < 9.0e15f)) return value;
    const int64_t t = (static_cast<int64_t>(scaled) + 5) / 10;
    return static_cast<float>(t) * kPowers[exponent + 6];
}

// ---- Records ------------------------------------------------------------

void FreeRunActivity::Info::reset()
{
    const uint32_t keep = enabled;
    *this = Info{};
    enabled = keep;
}

FreeRunActivity::Parameter::Parameter()
{
    for (uint32_t i = 0; i < kCount; ++i) values[i] = kParameterRows[i].value;
}

const char* FreeRunActivity::Parameter::nameOf(uint32_t i) { return i < kCount ? kParameterRows[i].name : nullptr; }
float FreeRunActivity::Parameter::defaultOf(uint32_t i) { return i < kCount ? kParameterRows[i].value : 0.0f; }
uint32_t FreeRunActivity::Parameter::writeOrderAt(uint32_t k) { return k < kNamedCount ? kWriteOrder[k] : kCount; }

bool FreeRunActivity::Parameter::serialize(lib::Archive& archive)
{
    bool ok = true;
    for (uint32_t k = 0; k < kNamedCount; ++k) {
        const uint32_t i = kWriteOrder[k];
        ok = serializeNamedFloat(archive, kParameterRows[i].name, values[i]) && ok;
    }
    return ok;
}

FreeRunActivity::FreeRunActivity()
{
    for (uint32_t i = 0; i < kKindCount; ++i) infos.pushBack(Info{});
    setActivityEnabled(DashSlot, 0);
}

void FreeRunActivity::resetInfos()
{
    for (uint32_t i = 0; i < infos.size(); ++i) infos[i].reset();
}

Hw::cVec4 FreeRunActivity::scaledUp(float s) const
{
    V4 r = up * s;
    r.w = up.w * s;
    return r;
}

Hw::cVec4 FreeRunActivity::scaledFront(float s) const
{
    V4 r = front * s;
    r.w = front.w * s;
    return r;
}

float FreeRunActivity::T(uint32_t i) const { return parameter->values[i]; }

// ---- Driver -------------------------------------------------------------

void FreeRunActivity::update()
{
    if (parameter == nullptr) return;
    checkWall();
    checkCliffAhead();
    checkCliffAheadToGround();
    checkShortCliff();
    checkObstacle();
    checkSliding();
    checkDiveRoll();
    checkAvoid();
    checkAvoidFromAbove();
    if (PhaseManager::currentPhase() == kPhaseForceLongCliff) checkForceLongCliff();
    if (infos[EventQuerySlot].enabled != 0) {
        if (NinjaRunEventManager* events = NinjaRunEventManager::getInstance()) {
            uint32_t result[3] = {};
            events->queryPosition(result, position);
        }
    }
}

void FreeRunActivity::runPlayerFrame(const PlayerFrame& frame, Info* context)
{
    // 1. The movement states read the results of the last completed run.
    if (context != nullptr)
        for (uint32_t i = 0; i < infos.size(); ++i) context[i] = infos[i];
    // 2. Without a character controller (or under game flag A 12) the
    // object keeps the last run's results and inputs.
    if (!frame.hasController || testGameFlagA(12)) return;
    resetInfos();
    parameter = frame.parameter;
    ownedFlags = frame.ownedFlags;
    flags = frame.ownedFlags;
    position = frame.position;
    up = frame.up;
    front = frame.front;
    side = frame.side;
    systemGroup = frame.systemGroup;
    height = frame.height;
    keepDistance = frame.keepDistance;
    halfHeight = frame.height * 0.5f;
    part0Position = frame.part0Position;
    part13Position = frame.part13Position;
    part9Position = frame.part9Position;
    moveVector = frame.moveVector;
    reachLimit = frame.reachLimit;
    // 3. The checks run in the free-run mode or while the free-run button
    // is held, unless game flag A 11 holds them.
    if (testGameFlagA(11)) return;
    if (frame.behaviorMode == kFreeRunMode || (frame.padHeld & kFreeRunPadBit) != 0) update();
}

// ---- Wall and marked objects --------------------------------------------

void FreeRunActivity::checkWall()
{
    LabelScope label("wall");
    const V4 a = position + up * (halfHeight + keepDistance);
    CastHit q;
    if (!castRay(&q, a, a + front * T(4), kWorldLayer, systemGroup)) return;
    const float d = horizontalDistance(a, q.position);
    const V4 c = q.position + up * T(5) - front * T(0);
    const V4 dEnd = c + front * T(2);
    Info& r = infos[Wall];
    float h;
    if (castRayAny(c, dEnd, kWorldLayer, systemGroup)) {
        h = T(5);
    } else {
        CastHit top;
        if (!castRay(&top, dEnd, dEnd - up * T(5), kWorldLayer, systemGroup)) return;
        h = top.position.y - position.y;
        float t = 0.0f;
        if (measureThickness(&t, q.position, front, T(4), q.body, kWorldLayer, systemGroup) && t >= T(71)) {
            r.hop = 1;
            r.hopHeight = std::fabs(h);
            r.signedHeight = h;
            r.thickness = t;
        }
    }
    if (!withinReach(d)) return;
    r.distance = d;
    r.height = std::fabs(h);
    r.signedHeight = h;
    r.found = 1;
}

bool FreeRunActivity::findMarkedAhead(Hw::cVec4* hit, uint32_t marker, const Hw::cVec4& from)
{
    CastHit h;
    if (!castRay(&h, from, from + front * T(4), kMarkerLayer, systemGroup)) return false;
    if (!RigidBodyUtil::hasFlagValue(h.body, marker)) return false;
    if (castRayAny(from, h.position - front * T(0), kWorldLayer, systemGroup)) return false;
    *hit = h.position;
    return true;
}

void FreeRunActivity::checkAvoid()
{
    LabelScope label("avoid");
    V4 hit;
    if (!findMarkedAhead(&hit, kMarkAvoid, position + up * (halfHeight + 1.0f))) return;
    Info& r = infos[HighObstacle];
    r.seen = 1;
    const float d = horizontalDistance(position, hit);
    if (d <= T(59)) {
        r.found = 1;
        r.distance = d;
        r.height = 3.0f;
    }
}

void FreeRunActivity::checkAvoidFromAbove()
{
    LabelScope label("avoid");
    const V4 a = position + up * 0.2f;
    CastHit h;
    if (!castRay(&h, a, a - up * 1.0f, kMarkerLayer, systemGroup)) return;
    if (!RigidBodyUtil::hasFlagValue(h.body, kMarkAvoidFromAbove)) return;
    Info& r = infos[HighObstacle];
    r.seen = 1;
    r.found = 1;
    r.distance = 3.0f;
    r.height = 3.0f;
    r.fromAbove = 1;
}

void FreeRunActivity::checkDiveRoll()
{
    LabelScope label("diveroll");
    reportMarkedMove(DiveRoll, kMarkDiveRoll, position + up * (halfHeight + 1.0f), T(13));
}

void FreeRunActivity::reportMarkedMove(uint32_t slot, uint32_t marker, const Hw::cVec4& from, float maxDistance)
{
    V4 hit;
    if (!findMarkedAhead(&hit, marker, from)) return;
    Info& r = infos[slot];
    r.seen = 1;
    const float d = horizontalDistance(position, hit);
    if (!(d <= maxDistance) || !withinReach(d)) return;
    r.found = 1;
    r.distance = d;
    r.height = 0.0f;
}

void FreeRunActivity::checkSliding()
{
    LabelScope label("sliding");
    // The free space: nothing on layer 27 ahead of or behind the player
    // within one body length.
    const V4 c0 = position + up * halfHeight;
    const float length = keepDistance + height + 1.0f;
    const V4 e1 = c0 + front * length;
    const V4 feet = position + up * keepDistance;
    const bool firstAhead = castRayAny(c0, e1, kMarkerLayer, systemGroup);
    const bool ahead = firstAhead || castRayAny(e1, feet, kMarkerLayer, systemGroup);
    const V4 s = firstAhead ? c0 : e1;
    const V4 sBack = s - front * length;
    const bool behind =
        castRayAny(s, sBack, kMarkerLayer, systemGroup) || castRayAny(sBack, feet, kMarkerLayer, systemGroup);
    slideSpaceFree = (!ahead && !behind) ? 1u : 0u;

    reportMarkedMove(Sliding, kMarkSliding, position + up * halfHeight, T(10));
}

void FreeRunActivity::checkForceLongCliff()
{
    LabelScope label("forceLongCliff");
    const V4 a = position + up * (halfHeight + 1.0f);
    CastHit h;
    if (!castRay(&h, a, a + front * T(4), kMarkerLayer, systemGroup)) return;
    const RigidBodyUserData* data = RigidBodyUtil::getUserData(h.body);
    if (data == nullptr || (data->getField(RigidBodyUserData::kFlags) & kFlagForceLongCliff) == 0) return;
    if (castRayAny(a, h.position - front * T(0), kWorldLayer, systemGroup)) return;
    if (horizontalDistance(position, h.position) <= 1.0f) {
        Info& r = infos[LongCliff];
        r.seen = 1;
        r.found = 1;
        r.distance = 6.0f;
        r.height = 2.0f;
    }
}

// ---- Cliffs, ledges and obstacles ---------------------------------------

bool FreeRunActivity::findCliffAheadCandidate(Hw::cVec4* outPoint, Hw::cVec4* outNormal, const Hw::cVec4& start,
                                              const Hw::cVec4& dir)
{
    LabelScope label("cliffAheadCandidate");
    const V4 end = start + dir * T(4);
    *outPoint = end;
    *outNormal = dir * -1.0f;
    BehaviorUtility::CastRequest request = makeRequest(start, end, kWorldLayer, systemGroup);
    request.allHits = 1;
    BehaviorUtility::CastResult result;
    if (!runCast(&result, request, kCastAll)) return false;
    // The collector holds its hits nearest first.
    const phys::RayHitCollector& hits = result.hitCollector;
    for (uint32_t i = 0; i < hits.getHitCount(); ++i) {
        const phys::RayHit& hit = hits.getHit(i);
        const V4 x = start + (end - start) * hit.fraction;
        const V4 n = vec(hit.normal.x, hit.normal.y, hit.normal.z);
        if (castRayAny(x + n * T(0), start - dir * T(0), kWorldLayer, systemGroup)) {
            *outPoint = x;
            *outNormal = n;
            return true;
        }
    }
    return false;
}

void FreeRunActivity::checkCliffAhead()
{
    LabelScope label("cliffAhead");
    cliffAheadDistance = -1.0f;
    cliffAheadFound = 0;
    const V4 s0 = position - up * T(1) + front * (keepDistance + height);
    V4 point, normal;
    const bool candidate = findCliffAheadCandidate(&point, &normal, s0, front);
    const V4 r = candidate ? point + normal * T(0) : s0 + front * T(4);
    CastHit q;
    if (!castRay(&q, r, r - front * (2.0f * height + T(4) + 2.0f * keepDistance), kWorldLayer, systemGroup)) return;
    if (candidate && horizontalDistance(point, q.position) <= T(0)) return;
    V4 v = vec(q.position.x - position.x, 0.0f, q.position.z - position.z);
    const float len = std::sqrt(dot(v, v));
    v = len > 0.0f ? v * (1.0f / len) : vec(0.0f, 1.0f, 0.0f);
    float dist = horizontalDistance(position, q.position);
    if (!(dot(v, front) > 0.0f)) dist = -dist;
    cliffAheadDistance = dist;
    cliffAheadFound = (dist > 0.0f || (-(keepDistance + height) <= dist && dist <= 0.0f)) ? 1u : 0u;
}

void FreeRunActivity::checkCliffAheadToGround()
{
    LabelScope label("cliffAheadToGround");
    cliffDropHeight = -1.0f;
    cliffGroundFound = 0;
    if (cliffAheadFound == 0) return;
    const V4 a = position + front * (height + cliffAheadDistance + keepDistance);
    CastHit hit;
    if (!castRay(&hit, a, raised(a, -1000.0f), kWorldLayer, systemGroup)) return;
    cliffGroundFound = 1;
    cliffDropHeight = std::fabs(position.y - hit.position.y);
}

void FreeRunActivity::checkShortCliff()
{
    LabelScope label("shortCliff");
    if (cliffAheadFound == 0) return;
    // Something right in front of the knees.
    const V4 knee = position + up * 0.5f;
    if (castRayAny(knee, knee + front * (height + 2.0f * keepDistance), kWorldLayer, systemGroup)) return;

    // The nearest edge candidate over four heights below the feet; a later
    // height wins ties.
    static constexpr float kOffsets[4] = {-2.0f, -1.5f, -1.0f, -0.5f};
    float best = FLT_MAX;
    phys::RigidBody* bestBody = nullptr;
    V4 c{}, m{};
    for (float o : kOffsets) {
        const V4 s = position + up * o;
        CastHit hit;
        if (!castRay(&hit, s, s + front * T(4), kWorldLayer, systemGroup)) continue;
        V4 point, normal;
        if (!findCliffAheadCandidate(&point, &normal, s, front)) continue;
        const float d = horizontalDistance(position, point);
        if (d <= best) {
            best = d;
            bestBody = hit.body;
            c = point;
            m = vec(point.x, position.y, point.z);
        }
    }
    if (bestBody == nullptr) return;
    // An edge nearer than the threshold is not a cliff to jump.
    if (best < T(23)) return;

    // The top of the far side.
    LabelScope overLabel("cliffover");
    const V4 mTop = raised(m, T(27) + keepDistance + height);
    const V4 y = mTop + front * T(2);
    const V4 x = mTop - front * T(0);
    CastHit z;
    if (!castRay(&z, y, raised(y, -T(5)), kWorldLayer, systemGroup)) return;
    const bool upward = z.position.y >= position.y;
    const float h = std::fabs(position.y - z.position.y);
    const float hq = std::floor(h * 20.0f) * 0.05f;
    const float sh = upward ? h : -h;
    // The edge distance beyond the cliff ahead.
    const float b = (cliffAheadFound != 0 && cliffAheadDistance > 0.0f) ? best - cliffAheadDistance : best;

    if (upward) {
        if (T(40) <= hq && hq <= T(41)) {
            Info& uneven = infos[UnevenCliff];
            if (T(37) <= best && best <= T(38)) {
                uneven.found = 1;
                uneven.distance = best;
                uneven.height = h;
                uneven.signedHeight = h;
                const V4 w = y + front * (T(42) - height);
                CastHit z2;
                if (!castRayAny(x, w, kWorldLayer, systemGroup) &&
                    castRay(&z2, w, raised(w, -T(5)), kWorldLayer, systemGroup)) {
                    const float h2 = std::fabs(position.y - z2.position.y);
                    if (T(40) <= h2 && h2 <= T(41)) {
                        uneven.hop = 1;
                        uneven.hopHeight = h2;
                    }
                }
            } else if (T(37) <= b && b <= T(38)) {
                uneven.seen = 1;
            }
        }
        if (h > T(70)) {
            Info& cat = infos[CatLeap];
            if (best <= T(69)) {
                if (cliffAheadDistance <= 1.0f) {
                    if (h <= T(61) && best <= T(59)) {
                        Info& high = infos[HighObstacle];
                        high.height = h;
                        high.distance = best * 0.5f;
                        high.found = 1;
                    } else {
                        cat.found = 1;
                    }
                } else {
                    cat.seen = 1;
                }
                cat.distance = best;
                cat.height = T(41);
                cat.signedHeight = h;
            } else if (b <= T(69)) {
                cat.seen = 1;
            }
        }
    }

    if (!(T(21) <= best && best <= T(22))) return;
    float t = 0.0f;
    float off = 0.0f;
    if (measureThickness(&t, c, front, T(4), bestBody, kWorldLayer, systemGroup)) {
        if (t <= T(7)) {
            off = t * 0.5f;
            if (2.0f * height <= t * 0.5f) off = height;
        }
    } else {
        t = 0.0f;
    }
    Info& thin = infos[ShortCliffThin];
    Info& shortCliff = infos[ShortCliff];
    Info& longCliff = infos[LongCliff];
    if (best - cliffAheadDistance <= T(30)) {
        thin.preferred = 1;
        shortCliff.preferred = 1;
    } else {
        longCliff.preferred = 1;
    }
    if (best <= T(30)) {
        if (upward && h > T(31)) return;
        thin.thickness = t;
        shortCliff.thickness = t;
        if (cliffAheadDistance <= T(28)) {
            auto fill = [&](Info& r) {
                r.found = 1;
                r.distance = best + off;
                r.height = h;
                r.signedHeight = sh;
            };
            if (0.0f < t && t <= T(35)) fill(thin);
            if (t >= 0.0f) fill(shortCliff);
        } else {
            thin.seen = 1;
            shortCliff.seen = 1;
        }
    }
    if (!upward && h >= halfHeight) return;
    if (h < T(40)) {
        longCliff.thickness = t;
        if (cliffAheadDistance <= T(6)) {
            longCliff.found = 1;
            longCliff.distance = best + off;
            longCliff.height = h;
            longCliff.signedHeight = sh;
        } else {
            longCliff.seen = 1;
        }
    }
}

void FreeRunActivity::setCastObserver(CastObserver observer) { gObserver = observer; }

bool FreeRunActivity::isMarkedObstacle(const phys::RigidBody* body)
{
    if (body == nullptr || PhaseManager::currentPhase() != kPhaseMarkedObstacle) return false;
    const char* name = body->getName();
    return name != nullptr && std::strstr(name, kObstacleNameMarker) != nullptr;
}

uint32_t FreeRunActivity::probeOverJump(Info& record, const JumpProbe& probe)
{
    LabelScope label("overjump");
    const float d = horizontalDistance(position, probe.ground);
    if (!(d <= probe.maxDistance)) return kProbeTooFar;
    if (d < probe.minDistance) return kProbeTooNear;
    if (reachLimit > 0.0f && d >= reachLimit) return kProbeTooNear;
    record.distance = d;

    const V4 e = raised(probe.ground - front * T(0), height + keepDistance + probe.maxHeight);
    const V4 e2 = e + front * T(2);
    CastHit above;
    if (castRay(&above, e, e2, kWorldLayer, systemGroup)) {
        if (isMarkedObstacle(above.body)) record.marked = 1;
        return kProbeBlockedAbove;
    }
    const V4 w = e2 + front * probe.hopLength;
    CastHit z;
    float h;
    phys::RigidBody* landing = nullptr;
    if (castRay(&z, e2, e2 - up * T(5), kWorldLayer, systemGroup)) {
        h = roundToDecimal(z.position.y - probe.ground.y, -2);
        if (h < probe.minHeight) return kProbeTooLow;
        if (h > probe.maxHeight) {
            if (isMarkedObstacle(z.body)) record.marked = 1;
            return kProbeTooHigh;
        }
        landing = z.body;
    } else {
        h = probe.maxHeight;
    }
    record.height = std::fabs(h);
    record.signedHeight = h;
    if (landing != nullptr) {
        if (RigidBodyUtil::hasFlagValue(landing, kMarkStep)) {
            record.stepped = 1;
            record.distance += height;
        }
        float t = 0.0f;
        record.thickness =
            measureThickness(&t, probe.obstacle, front, T(4), landing, kWorldLayer, systemGroup) ? t : 0.0f;
    }
    CastHit z2;
    if (castRay(&z2, w, w - up * T(5), kWorldLayer, systemGroup)) {
        const float h2 = std::fabs(probe.ground.y - z2.position.y);
        if (probe.minHeight <= h2 && h2 <= probe.maxHeight) {
            record.hopHeight = h2;
            record.hop = 1;
        }
        record.target.set(RigidBodyUtil::getOwnerEntity(z2.body));
    }
    record.found = 1;
    return kProbeFound;
}

void FreeRunActivity::checkObstacle()
{
    LabelScope label("obstacle");
    const V4 a = position + up * T(48);
    CastHit q;
    if (!castRay(&q, a, a + front * T(4), kWorldLayer, systemGroup)) return;
    // An obstacle beyond the cliff edge is not in reach.
    if (cliffAheadFound != 0 && horizontalDistance(position, q.position) > 2.0f * height + cliffAheadDistance) return;
    const V4 c = q.position - front * T(0);
    CastHit ground;
    if (!castRay(&ground, c, raised(c, -T(5)), kWorldLayer, systemGroup)) return;

    struct Class {
        Kind slot;
        float minHeight, maxHeight, minDistance, maxDistance, hopLength;
    };
    const Class classes[4] = {
        {LowObstacle, T(48), T(49), 0.0f, T(46), 1.0f},
        {MiddleObstacle, T(54), T(55), T(51) + 0.5f, T(52) + 0.5f, T(56)},
        {NearMiddleObstacle, T(54), T(55), 0.0f, T(51), 1.0f},
        {HighObstacle, T(60), T(61), T(58), T(59), 1.0f},
    };
    uint32_t highCode = kProbeFound;
    for (const Class& k : classes) {
        if (k.slot == LowObstacle && testGameFlagB(9)) continue;
        JumpProbe probe;
        probe.ground = ground.position;
        probe.obstacle = q.position;
        probe.minHeight = k.minHeight;
        probe.maxHeight = k.maxHeight;
        probe.minDistance = k.minDistance;
        probe.maxDistance = k.maxDistance;
        probe.hopLength = k.hopLength;
        const uint32_t code = probeOverJump(infos[k.slot], probe);
        if (k.slot == HighObstacle) highCode = code;
    }
    if (highCode != kProbeTooHigh && highCode != kProbeBlockedAbove) return;
    // Taller than the high class: the wall's height decides.
    const float w = roundToDecimal(infos[Wall].height, -2);
    Info& high = infos[HighObstacle];
    if (w <= T(68)) {
        high.height = T(61);
        high.found = 1;
    }
    if (w <= 6.0f) {
        Info& most = infos[MostHighObstacle];
        most.height = w;
        most.found = 1;
        most.marked = high.marked;
        if (most.marked != 0 && w < 2.0f) most.found = 0;
    }
}
