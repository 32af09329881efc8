#pragma once
// The small library the camera states, the frame step and the services
// share: ramp progress and eases, vector operations that never give NaN
// (falling back to the game camera's horizontal forward direction), the
// look-at matrix, and the operations on a camera pose.
#include "system/math/Types.h"

#include <cstdint>

// A blend over a number of frames: length, elapsed (its owner advances it)
// and two shape rates.
struct CameraRamp {
    float length = 0.0f;
    float elapsed = 0.0f;
    float rate0 = 0.0f;
    float rate1 = 0.0f;

    // 0..1; a length of exactly 0 gives 1. elapsed / length is clamped to
    // 0..1 (a negative length or an elapsed beyond it cannot leave the
    // range).
    float getProgress() const;
};

// S-shaped curve: r = 0 linear, r = 1 a sine S-curve, r > 1 sharper.
float EaseInOutRated(float x, float r);

// A view of the camera: eye, target, pivot offset (side, up, forward in the
// horizontal view frame) and up, then roll, distance and vertical field of
// view (radians). The fourth components are carried along.
struct CameraPose {
    Hw::cVec4 eye{};
    Hw::cVec4 target{};
    Hw::cVec4 pivot{};
    Hw::cVec4 up{};
    float roll = 0.0f;
    float distance = 0.0f;
    float fovY = 0.0f;

    static void copy(CameraPose* dst, const CameraPose& src) { *dst = src; }
    // The pose orbiting target at distance with the angles (Euler order 2):
    // eye, target, no pivot offset, up (0, 1, 0). Roll, distance and fovY
    // stay.
    static void setFromAngles(CameraPose* pose, const Hw::cVec4& target, const Hw::cVec3& angles, float distance);
    // Stores eye and target with the pivot offset taken out; up (0, 1, 0).
    static void setPivoted(CameraPose* pose, const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& pivot);
    // The pivot offset as a world vector (0 for a vertical view).
    static Hw::cVec4* getWorldPivot(const CameraPose& pose, Hw::cVec4* out);
    // Makes up perpendicular to the view.
    static void orthonormalizeUp(CameraPose* pose);
    static Hw::cQuat* getOrientation(const CameraPose& pose, Hw::cQuat* out);
    // pitch (positive looking down), yaw (wrapped; equal to a facing yaw
    // with the eye behind) and roll.
    static Hw::cVec3* getAngles(const CameraPose& pose, Hw::cVec3* out);
};
static_assert(sizeof(CameraPose) == 19 * sizeof(float));

// The game camera's horizontal forward (y 0), the fallback of the vector
// operations below.
const Hw::cVec4& CameraHorizontalForward();

void SafeNormalizeDir(Hw::cVec4* out, const Hw::cVec4& v);
void SafeNormalizeUp(Hw::cVec4* out, const Hw::cVec4& v);
void SafeUpVector(Hw::cVec4* out, const Hw::cVec4& up, const Hw::cVec4& dir);
void SafeCrossRight(Hw::cVec4* out, const Hw::cVec4& a, const Hw::cVec4& b);
void SafeCrossUp(Hw::cVec4* out, const Hw::cVec4& a, const Hw::cVec4& b);
// 1 with the unit vector (all four components scaled); 0 with v copied when
// its length is within the single-precision epsilon.
uint32_t NormalizeVec4(Hw::cVec4* out, const Hw::cVec4& v);
// The camera-to-world matrix: rows right, up, forward (target - eye) and eye.
void MatrixLookAt(Hw::cMatrix* out, const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& up);
// offset turned by the orbit angles (Euler order 5) and then baseMatrix,
// plus baseMatrix's translation.
void TransformByAngles(Hw::cVec4* out, const Hw::cVec4& offset, const Hw::cVec3& angles, const Hw::cMatrix& base);
// Where the half-line origin + s * dir (s >= 0) meets the plane through
// planePoint with normal n: 1 and out; 0 (out untouched) when it points away
// or runs parallel.
uint32_t LinePlaneIntersect(Hw::cVec4* out, const Hw::cVec4& planePoint, const Hw::cVec4& n, const Hw::cVec4& origin,
                            const Hw::cVec4& dir);
