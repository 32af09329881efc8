#pragma once
// Geometry tests of the battle rules that the model passes use: frustum,
// shadow-cascade volume, sphere-box and segment-box tests. A plane (n, d)
// keeps the points with n . p + d >= 0 on its inner side. Boxes are given
// as their maximum and minimum corners (x, y, z, w).
#include <cstdint>

#include "system/math/Types.h"

struct cCameraFrustum;

// A shadow cascade's volume: up to six planes facing inwards.
struct cCascadeVolume {
    Hw::cVec4 planes[6] = {};
    uint32_t planeCount = 0;
};

bool testFrustumBox(const cCameraFrustum& frustum, const float max[4], const float min[4]);
bool testFrustumSphere(const cCameraFrustum& frustum, const float centre[4], float radius);
bool testCascadeBox(const cCascadeVolume& volume, const float max[4], const float min[4]);
bool testCascadeSphere(const cCascadeVolume& volume, const float centre[4], float radius);
// The sphere touches or overlaps the box.
bool testSphereBox(const float centre[4], float radius, const float max[4], const float min[4]);
// The segment from start to end meets the box.
bool testSegmentBox(const float start[4], const float end[4], const float max[4], const float min[4]);

// Puts the tests above into the model layer's hook table.
void installBattleModelHooks();
