#pragma once
// The math library's plain value types.
//
// A cVec3 is exactly three floats. A cVec4 is a cVec3 followed by w, so it can
// be passed wherever a 3-vector is read or written: the 3-vector operations
// then use x, y, z and leave w alone. Matrices are sixteen floats in the
// Direct3D layout: row-major, points are row vectors multiplied on the left
// (p' = p * M), the translation lies in the fourth row, and A * B applies A
// first. Quaternions are four floats (x, y, z, w) with w the scalar part.
#include <cstdint>

namespace Hw {

struct cVec2 {
    float x, y;
};

struct cVec3 {
    float x, y, z;
};

struct cVec4 : cVec3 {
    float w;
};

using cQuat = cVec4;

// Element _rc of the Direct3D naming is m[r - 1][c - 1].
struct cMatrix {
    float m[4][4];
};

// A viewport in pixels: top-left corner and size; screen y grows downwards.
struct Viewport {
    int32_t x, y, width, height;
};

static_assert(sizeof(cVec2) == 8);
static_assert(sizeof(cVec3) == 12);
static_assert(sizeof(cVec4) == 16);
static_assert(sizeof(cMatrix) == 64);

}  // namespace Hw
