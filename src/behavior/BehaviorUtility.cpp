#include "behavior/BehaviorUtility.h"

#include <cmath>
#include <cstring>

#include "behavior/LockonPartsList.h"
#include "havok/cast/RayCastWork.h"
#include "havok/collision/RigidBodyUserData.h"
#include "hw/device/DebugDraw.h"
#include "model/Obj.h"
#include "platform/physics/PhysicsKit.h"

namespace BehaviorUtility {

namespace {

constexpr const char* kCastName = "BehaviorUtility::checkRay";
// How far the thickness walk steps off a surface, and the rounds it may take.
constexpr float kSurfaceStep = 0.01f;
constexpr int kMaxThicknessRounds = 64;

Hw::cVec3 xyz(const Hw::cVec4& v) { return Hw::cVec3{v.x, v.y, v.z}; }

Hw::cVec4 point(float x, float y, float z)
{
    Hw::cVec4 p;
    p.x = x, p.y = y, p.z = z, p.w = 1.0f;
    return p;
}

Hw::cVec4 along(const Hw::cVec4& p, const Hw::cVec4& dir, float t)
{
    return point(p.x + dir.x * t, p.y + dir.y * t, p.z + dir.z * t);
}

float horizontalDistance(const Hw::cVec4& a, const Hw::cVec4& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

float dot3(const Hw::cVec4& a, const Hw::cVec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One straight single-hit cast of the thickness walk.
bool castStraight(CastResult* result, const Hw::cVec4& from, const Hw::cVec4& to, const ThicknessRequest& r)
{
    CastRequest request;
    request.from = from;
    request.to = to;
    request.layer = r.layer;
    request.group = r.group;
    result->body = nullptr;
    result->phantom = nullptr;
    return checkRay(result, &request) != 0;
}

bool sameObstacle(const phys::RigidBody* hit, const phys::RigidBody* wanted)
{
    if (hit == nullptr) return false;
    if (hit == wanted) return true;
    if (wanted == nullptr) return false;
    const char* a = hit->getName();
    const char* b = wanted->getName();
    return a != nullptr && b != nullptr && a[0] != '\0' && b[0] != '\0' && std::strcmp(a, b) == 0;
}

// Whether x lies beyond start along dir (a zero offset counts as straight up).
bool isBeyondStart(const Hw::cVec4& x, const Hw::cVec4& start, const Hw::cVec4& dir)
{
    Hw::cVec4 d = point(x.x - start.x, x.y - start.y, x.z - start.z);
    const float length = std::sqrt(dot3(d, d));
    if (length > 0.0f)
        d = point(d.x / length, d.y / length, d.z / length);
    else
        d = point(0.0f, 1.0f, 0.0f);
    return dot3(d, dir) > 0.0f;
}

}  // namespace

uint32_t checkRay(CastResult* result, const CastRequest* request)
{
    result->drawFrom = request->from;
    result->drawTo = request->to;
    const uint32_t filter = filterWord(request->layer, request->group);
    const Hw::cVec3 from = xyz(request->from), to = xyz(request->to);
    if (request->allHits != 0)
        return RayCastMultiHitWork::castImmediate(&result->hitCollector, from, to, filter, kCastName) ? 1u : 0u;
    if (request->sphere == 0) {
        Hw::cVec3 position{}, normal{};
        phys::RigidBody* body = nullptr;
        phys::Phantom* phantom = nullptr;
        ImmediateRayRequest ray;
        ray.from = request->from;
        ray.to = request->to;
        ray.filterInfo = filter;
        ray.label = kCastName;
        if (!RayCastSingleHitWork::castImmediateFromRequest(&position, &normal, &body, &phantom, ray)) return 0;
        if (body != nullptr) {
            const uint32_t flags = RigidBodyUtil::getFlagValueUnlocked(body);
            if (flags & kFlagIgnoredByProbes) return 0;
            result->bodyFlags = flags;
            result->body = body;
        }
        if (phantom != nullptr) result->phantom = phantom;
        result->hitPosition = point(position.x, position.y, position.z);
        result->hitNormal = point(normal.x, normal.y, normal.z);
        result->hitNormal.w = 0.0f;
        return 1;
    }
    Hw::cVec3 position{};
    const Hw::cVec3 path{to.x - from.x, to.y - from.y, to.z - from.z};
    if (!RayCastLinearWork::castImmediate(&result->pointCollector, &position, from, request->radius, path, filter,
                                          kCastName))
        return 0;
    result->hitPosition = point(position.x, position.y, position.z);
    return 1;
}

uint32_t checkRayAny(const CastRequest* request)
{
    CastResult result;
    return checkRay(&result, request);
}

uint32_t checkRayThrough(const Hw::cVec4* centre, const Hw::cVec4* dir, float halfLength, uint32_t layer,
                         uint32_t group)
{
    CastRequest request;
    request.from = along(*centre, *dir, halfLength);
    request.to = along(*centre, *dir, -halfLength);
    request.layer = layer;
    request.group = group;
    return checkRayAny(&request);
}

bool checkClosestPoints(phys::CdPointCollector* work, const SphereRequest* request)
{
    return RayCastClosestPointsWork::castImmediateSphere(work, xyz(request->centre), request->radius,
                                                         filterWord(request->layer, request->group),
                                                         "checkClosestPoints");
}

uint32_t measureThickness(float* out, const ThicknessRequest* request)
{
    const ThicknessRequest& r = *request;
    float remaining = r.maxLength;
    Hw::cVec4 a = along(r.start, r.dir, kSurfaceStep);
    Hw::cVec4 b = along(a, r.dir, r.maxLength);
    Hw::cVec4 lastHit{};
    bool found = false;
    CastResult result;
    for (int round = 0; round < kMaxThicknessRounds; ++round) {
        // Forward to the next surface ahead ("size1").
        Hw::cVec4 back = b;
        if (castStraight(&result, a, b, r)) {
            const Hw::cVec4 hit = result.hitPosition;
            // A walk that does not move on (a hit at its own start, a
            // direction without horizontal part) would never end.
            if (found && dot3(point(hit.x - lastHit.x, hit.y - lastHit.y, hit.z - lastHit.z), r.dir) < kSurfaceStep)
                return 0;
            found = true;
            lastHit = hit;
            remaining -= horizontalDistance(r.start, hit);
            if (remaining <= 0.0f) return 0;
            back = along(hit, r.dir, -kSurfaceStep);
        }
        // Back toward the start, looking for the obstacle's far side ("sizeRet2").
        bool hit = castStraight(&result, back, r.start, r);
        while (hit) {
            const Hw::cVec4 h2 = result.hitPosition;
            if (sameObstacle(result.body, r.body)) {
                *out = horizontalDistance(r.start, h2);
                return 1;
            }
            const Hw::cVec4 x = along(h2, r.dir, -kSurfaceStep);
            if (!isBeyondStart(x, r.start, r.dir)) break;
            hit = castStraight(&result, x, along(x, r.dir, -r.maxLength), r);
        }
        if (!found) return 0;
        // On from just beyond the last surface met, as the first round
        // starts just beyond the start: a cast from the surface itself may
        // meet it again at once.
        a = along(lastHit, r.dir, kSurfaceStep);
        b = along(a, r.dir, remaining);
    }
    return 0;
}

namespace {
bool debugGroupActive(uint32_t group) { return Hw::debugStubReturnZero() == group; }
}  // namespace

void drawCastRequest(const CastRequest* request, uint32_t colour, uint32_t group, const char* label)
{
    if (!debugGroupActive(group)) return;
    const Hw::cVec4& f = request->from;
    const Hw::cVec4& t = request->to;
    Hw::debugLine(f.x, f.y, t.x, t.y, colour);
    Hw::debugPrint(0.0f, 0.0f, 1.0f, colour, "%s %7.2f %7.2f %7.2f", label, f.x, f.y, f.z);
    Hw::debugPrint(0.0f, 0.0f, 1.0f, colour, "%s %7.2f %7.2f %7.2f", label, t.x, t.y, t.z);
}

void drawCastRequest(const CastRequest* request, uint32_t colour, uint32_t group)
{
    drawCastRequest(request, colour, group, "");
}

void drawCastResult(const CastResult* result, uint32_t colour, uint32_t group, const char* label)
{
    if (!debugGroupActive(group)) return;
    const Hw::cVec4& p = result->hitPosition;
    const Hw::cVec4& n = result->hitNormal;
    Hw::debugLine(p.x, p.y, p.x + n.x, p.y + n.y, colour);
    Hw::debugPrint(0.0f, 0.0f, 1.0f, colour, "%s %7.2f %7.2f", label, result->drawFrom.x, result->drawFrom.y);
    Hw::debugPrint(0.0f, 0.0f, 1.0f, colour, "%s %7.2f %7.2f", label, result->drawTo.x, result->drawTo.y);
}

void drawCastResult(const CastResult* result, uint32_t colour, uint32_t group)
{
    drawCastResult(result, colour, group, "");
}

}  // namespace BehaviorUtility

uint32_t isPartOnScreen(const cModelBase* model, int32_t part)
{
    const cParts* p = model != nullptr ? model->getParts(part) : nullptr;
    if (p == nullptr) return 0;
    const Hw::cMatrix& m = p->worldMatrix;
    Hw::cVec4 screen{};
    float width = 0.0f, height = 0.0f;
    cLockonPartsList::projectPoint(&screen, Hw::cVec3{m.m[3][0], m.m[3][1], m.m[3][2]}, &width, &height);
    return screen.w > 1.0f && screen.x > 0.0f && screen.x < width && screen.y > 0.0f && screen.y < height ? 1u : 0u;
}
