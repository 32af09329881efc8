#pragma once
// Right-handed projection and view matrices (view space looks down -Z, the
// projection puts -z into w, depth maps into [0, 1]) and the mapping between
// world points and screen points (x, y in pixels, depth).
#include "system/math/Types.h"

void MatrixOrthoOffCenterRH(Hw::cMatrix* out, float left, float right, float bottom, float top, float zNear,
                            float zFar);
// Perspective projection from the size of the near plane.
void MatrixPerspectiveRH(Hw::cMatrix* out, float width, float height, float zNear, float zFar);
// Perspective projection from the vertical field of view; offsetX and
// offsetY move the picture by that many screen widths and heights.
void MatrixPerspectiveFov(Hw::cMatrix* out, float fovY, float aspect, float zNear, float zFar, float offsetX,
                          float offsetY);
void MatrixLookAtRH(Hw::cMatrix* out, const Hw::cVec3& eye, const Hw::cVec3& at, const Hw::cVec3& up);

// Screen position and depth of p. A point in the camera plane maps to the
// viewport centre at depth 0; points behind the camera are mirrored through
// the centre.
void WorldToScreen(Hw::cVec3* out, const Hw::cVec3& p, const Hw::Viewport& viewport, const Hw::cMatrix& projection,
                   const Hw::cMatrix& view);
// The world point at a screen position and depth, for a perspective
// projection without offset and an orthonormal view matrix.
void ScreenToWorld(Hw::cVec3* out, const Hw::cVec3& screen, const Hw::Viewport& viewport,
                   const Hw::cMatrix& projection, const Hw::cMatrix& view);
