#include "battle/BattleGeometry.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraProj.h"
#include "model/ModelHooks.h"

namespace {

float planeValue(const Hw::cVec4& p, const float q[4]) { return p.x * q[0] + p.y * q[1] + p.z * q[2] + p.w; }

// The box is not wholly outside any plane.
bool boxInside(const Hw::cVec4* planes, uint32_t count, const float max[4], const float min[4])
{
    for (uint32_t i = 0; i < count; ++i) {
        const Hw::cVec4& p = planes[i];
        // The corner farthest along the plane's normal.
        const float far[4] = {p.x >= 0.0f ? max[0] : min[0], p.y >= 0.0f ? max[1] : min[1],
                              p.z >= 0.0f ? max[2] : min[2], 1.0f};
        if (planeValue(p, far) < 0.0f) return false;
    }
    return true;
}

bool sphereInside(const Hw::cVec4* planes, uint32_t count, const float c[4], float r)
{
    for (uint32_t i = 0; i < count; ++i) {
        const Hw::cVec4& p = planes[i];
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (planeValue(p, c) < -r * len) return false;
    }
    return true;
}

}  // namespace

// The camera's own frustum tests (its planes face outwards, plane 0 along
// the view).
bool testFrustumBox(const cCameraFrustum& f, const float max[4], const float min[4])
{
    const CameraBox box{{{(max[0] + min[0]) * 0.5f, (max[1] + min[1]) * 0.5f, (max[2] + min[2]) * 0.5f}, 1.0f},
                        {(max[0] - min[0]) * 0.5f, (max[1] - min[1]) * 0.5f, (max[2] - min[2]) * 0.5f}};
    return f.testBox(box) != 0;
}
bool testFrustumSphere(const cCameraFrustum& f, const float centre[4], float radius)
{
    return f.testSphere(Hw::cVec4{{centre[0], centre[1], centre[2]}, 1.0f}, radius) != 0;
}
bool testCascadeBox(const cCascadeVolume& v, const float max[4], const float min[4])
{
    return boxInside(v.planes, std::min(v.planeCount, 6u), max, min);
}
bool testCascadeSphere(const cCascadeVolume& v, const float centre[4], float radius)
{
    return sphereInside(v.planes, std::min(v.planeCount, 6u), centre, radius);
}

bool testSphereBox(const float c[4], float r, const float max[4], const float min[4])
{
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float q = std::clamp(c[k], min[k], max[k]) - c[k];
        d2 += q * q;
    }
    return d2 <= r * r;
}

bool testSegmentBox(const float s[4], const float e[4], const float max[4], const float min[4])
{
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = e[k] - s[k];
        if (d == 0.0f) {
            if (s[k] < min[k] || s[k] > max[k]) return false;
            continue;
        }
        float a = (min[k] - s[k]) / d, b = (max[k] - s[k]) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

void installBattleModelHooks()
{
    ModelHooks hooks = modelHooks();
    hooks.testFrustumBox = [](const void* f, const float max[4], const float min[4]) {
        return f != nullptr && testFrustumBox(*static_cast<const cCameraFrustum*>(f), max, min);
    };
    hooks.testFrustumSphere = [](const void* f, const float c[4], float r) {
        return f != nullptr && testFrustumSphere(*static_cast<const cCameraFrustum*>(f), c, r);
    };
    hooks.testCascadeBox = [](const void* v, const float max[4], const float min[4]) {
        return v != nullptr && testCascadeBox(*static_cast<const cCascadeVolume*>(v), max, min);
    };
    hooks.testCascadeSphere = [](const void* v, const float c[4], float r) {
        return v != nullptr && testCascadeSphere(*static_cast<const cCascadeVolume*>(v), c, r);
    };
    hooks.testSphereBox = testSphereBox;
    hooks.testSegmentBox = testSegmentBox;
    setModelHooks(hooks);
}
