#include "camera/CameraOps.h"

#include "camera/CameraGame.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// Lengths in double precision, so that large finite components do not
// overflow into an infinite length.
double lengthSq3(const Hw::cVec3& v)
{
    return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
}
double dot3(const Hw::cVec3& a, const Hw::cVec3& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

bool usable(double lengthSq) { return lengthSq > 0.0 && std::isfinite(lengthSq); }

Hw::cVec4 vec4(float x, float y, float z, float w) { return Hw::cVec4{{x, y, z}, w}; }
const Hw::cVec4 kUp = vec4(0.0f, 1.0f, 0.0f, 0.0f);

Hw::cVec4 scaled(const Hw::cVec4& v, double s)
{
    return vec4(float(v.x * s), float(v.y * s), float(v.z * s), float(v.w * s));
}

// v / |v| when the length is usable, else (0, 1, 0); w is divided too.
Hw::cVec4 normalizedOrUp(const Hw::cVec4& v)
{
    const double s = lengthSq3(v);
    if (!usable(s)) return kUp;
    return scaled(v, 1.0 / std::sqrt(s));
}

Hw::cVec4 cross4(const Hw::cVec4& a, const Hw::cVec4& b)
{
    return vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

Hw::cVec4 negated(const Hw::cVec4& v) { return vec4(-v.x, -v.y, -v.z, -v.w); }

// The normalised cross product when a and b are far from parallel; false
// otherwise (the callers then use their fallbacks).
bool wellDefinedCross(Hw::cVec4* out, const Hw::cVec4& a, const Hw::cVec4& b)
{
    const Hw::cVec4 c = cross4(a, b);
    const double s = lengthSq3(c);
    const double len = std::sqrt(s);
    if (!(std::fabs(dot3(a, b)) < 0.999 && len > 0.001 && std::isfinite(len))) return false;
    *out = scaled(c, 1.0 / len);
    return true;
}

// The half-angle-cosine shape of an ease: ease-in 1 - cos, ease-out sin.
double easeIn(double t) { return 1.0 - std::cos(t * kHalfPi); }
double easeOut(double t) { return std::sin(t * kHalfPi); }

}  // namespace

// ---- ramps and eases -------------------------------------------------------

float CameraRamp::getProgress() const
{
    if (length == 0.0f) return 1.0f;
    double t = double(elapsed) / double(length);
    t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    const double a = rate1;
    double s = t;
    if (a < 0.0) {
        const double c = easeIn(t), m = -a;
        s = m < 1.0 ? t * (1.0 - m) + m * c : std::pow(c, m);
    } else if (a > 0.0) {
        const double c = easeOut(t);
        s = a < 1.0 ? t * (1.0 - a) + a * c : std::pow(c, 1.0 / a);
    }
    return EaseInOutRated(float(s), rate0);
}

float EaseInOutRated(float xIn, float rIn)
{
    const double x = xIn, r = rIn;
    const bool linear = r < 1.0;
    if (x < 0.5) {
        const double u = 2.0 * x, c = easeIn(u);
        return float(linear ? 0.5 * (u * (1.0 - r) + c * r) : 0.5 * std::pow(c, r));
    }
    if (x == 0.5) return 0.5f;
    const double u = 2.0 * (x - 0.5), c = easeOut(u);
    return float(linear ? 0.5 + 0.5 * (u * (1.0 - r) + c * r) : 0.5 + 0.5 * std::pow(c, 1.0 / r));
}

// ---- vector operations -----------------------------------------------------

const Hw::cVec4& CameraHorizontalForward() { return cCameraGame::instance()->horizontalForward; }

void SafeNormalizeDir(Hw::cVec4* out, const Hw::cVec4& v)
{
    const double s = lengthSq3(v);
    const double len = std::sqrt(s);
    if (len > 0.001 && std::isfinite(len)) {
        *out = scaled(v, 1.0 / len);
        return;
    }
    const Hw::cVec4& f = CameraHorizontalForward();
    *out = normalizedOrUp(vec4(f.x, v.y, f.z, 0.0f));
}

void SafeNormalizeUp(Hw::cVec4* out, const Hw::cVec4& v)
{
    const double s = lengthSq3(v);
    if (!(std::sqrt(s) > 0.001) || !usable(s)) {
        *out = kUp;
        return;
    }
    const double inv = 1.0 / std::sqrt(s);
    *out = vec4(float(v.x * inv), float(v.y * inv), float(v.z * inv), v.w);
}

void SafeUpVector(Hw::cVec4* out, const Hw::cVec4& up, const Hw::cVec4& dir)
{
    if (std::fabs(dot3(up, dir)) >= 0.999) {
        *out = std::fabs(dir.y) >= 0.999f ? negated(CameraHorizontalForward()) : kUp;
        return;
    }
    const double s = lengthSq3(up);
    if (!usable(s)) {
        *out = kUp;
        return;
    }
    const double inv = 1.0 / std::sqrt(s);
    *out = vec4(float(up.x * inv), float(up.y * inv), float(up.z * inv), up.w);
}

void SafeCrossRight(Hw::cVec4* out, const Hw::cVec4& a, const Hw::cVec4& b)
{
    if (wellDefinedCross(out, a, b)) return;
    const Hw::cVec4 c = std::fabs(b.y) < 0.999f ? kUp : negated(CameraHorizontalForward());
    *out = normalizedOrUp(cross4(c, b));
}

void SafeCrossUp(Hw::cVec4* out, const Hw::cVec4& a, const Hw::cVec4& b)
{
    if (wellDefinedCross(out, a, b)) return;
    const Hw::cVec4& f = CameraHorizontalForward();
    const Hw::cVec4 c = std::fabs(a.y) < 0.999f ? vec4(f.z, 0.0f, -f.x, 0.0f) : vec4(1.0f, 0.0f, 0.0f, 0.0f);
    *out = normalizedOrUp(cross4(a, c));
}

uint32_t NormalizeVec4(Hw::cVec4* out, const Hw::cVec4& v)
{
    const double len = std::sqrt(lengthSq3(v));
    if (len > 1.1920929e-7 && std::isfinite(len)) {
        *out = scaled(v, 1.0 / len);
        return 1;
    }
    *out = v;
    return 0;
}

void MatrixLookAt(Hw::cMatrix* out, const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& up)
{
    Hw::cVec4 z, x, y;
    SafeNormalizeDir(&z, vec4(target.x - eye.x, target.y - eye.y, target.z - eye.z, target.w - eye.w));
    SafeCrossRight(&x, up, z);
    SafeCrossUp(&y, z, x);
    *out = Hw::cMatrix{{{x.x, x.y, x.z, 0.0f}, {y.x, y.y, y.z, 0.0f}, {z.x, z.y, z.z, 0.0f}, {eye.x, eye.y, eye.z, 1.0f}}};
}

void TransformByAngles(Hw::cVec4* out, const Hw::cVec4& offset, const Hw::cVec3& angles, const Hw::cMatrix& base)
{
    Hw::cMatrix turn, m;
    MatrixFromEuler(&turn, angles, 5);
    MatrixMultiply(&m, turn, base);
    Hw::cVec3 v;
    Vec3TransformVector(&v, offset, m);
    out->x = v.x + m.m[3][0];
    out->y = v.y + m.m[3][1];
    out->z = v.z + m.m[3][2];
    out->w = offset.w;
}

uint32_t LinePlaneIntersect(Hw::cVec4* out, const Hw::cVec4& p, const Hw::cVec4& n, const Hw::cVec4& o,
                            const Hw::cVec4& d)
{
    const double s = (dot3(n, p) - dot3(n, o)) / dot3(n, d);
    // Written so that a NaN (a parallel line in the plane) answers 0 as well
    // as a line running away from it or parallel beside it.
    if (!(s >= 0.0) || !std::isfinite(s)) return 0;
    *out = vec4(float(o.x + s * d.x), float(o.y + s * d.y), float(o.z + s * d.z), float(o.w + s * d.w));
    return 1;
}

// ---- poses -----------------------------------------------------------------

namespace {

// The world vector of a pivot offset in the horizontal frame of the view
// from eye to target.
Hw::cVec4 worldPivot(const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& pivot)
{
    Hw::cVec4 h, r;
    SafeNormalizeDir(&h, vec4(target.x - eye.x, 0.0f, target.z - eye.z, target.w - eye.w));
    SafeCrossRight(&r, kUp, h);
    return vec4(-pivot.x * r.x - pivot.z * h.x, -pivot.x * r.y + pivot.y - pivot.z * h.y,
                -pivot.x * r.z - pivot.z * h.z, -pivot.x * r.w - pivot.z * h.w);
}

// Right, up and view direction of a pose, up made perpendicular.
void poseAxes(const CameraPose& pose, Hw::cVec4* r, Hw::cVec4* u, Hw::cVec4* d)
{
    const Hw::cVec4 &e = pose.eye, &t = pose.target;
    SafeNormalizeDir(d, vec4(t.x - e.x, t.y - e.y, t.z - e.z, t.w - e.w));
    Hw::cVec4 up;
    SafeUpVector(&up, pose.up, *d);
    SafeCrossRight(r, up, *d);
    SafeCrossUp(u, *d, *r);
}

}  // namespace

void CameraPose::setFromAngles(CameraPose* pose, const Hw::cVec4& target, const Hw::cVec3& angles, float distance)
{
    Hw::cMatrix m;
    MatrixFromEuler(&m, angles, 2);
    Hw::cVec3 v;
    Vec3TransformVector(&v, Hw::cVec3{0.0f, 0.0f, -distance}, m);
    pose->eye = vec4(target.x - v.x, target.y - v.y, target.z - v.z, target.w);
    pose->target = target;
    pose->pivot = Hw::cVec4{};
    pose->up = kUp;
}

void CameraPose::setPivoted(CameraPose* pose, const Hw::cVec4& eye, const Hw::cVec4& target, const Hw::cVec4& pivot)
{
    pose->pivot = pivot;
    pose->up = kUp;
    const Hw::cVec4 w = worldPivot(eye, target, pivot);
    pose->eye = vec4(eye.x - w.x, eye.y - w.y, eye.z - w.z, eye.w - w.w);
    pose->target = vec4(target.x - w.x, target.y - w.y, target.z - w.z, target.w - w.w);
}

Hw::cVec4* CameraPose::getWorldPivot(const CameraPose& pose, Hw::cVec4* out)
{
    if (pose.target.x - pose.eye.x == 0.0f && pose.target.z - pose.eye.z == 0.0f) *out = Hw::cVec4{};
    else *out = worldPivot(pose.eye, pose.target, pose.pivot);
    return out;
}

void CameraPose::orthonormalizeUp(CameraPose* pose)
{
    Hw::cVec4 r, u, d;
    poseAxes(*pose, &r, &u, &d);
    pose->up = u;
}

Hw::cQuat* CameraPose::getOrientation(const CameraPose& pose, Hw::cQuat* out)
{
    Hw::cVec4 r, u, d;
    poseAxes(pose, &r, &u, &d);
    const Hw::cMatrix m{{{r.x, r.y, r.z, 0.0f}, {u.x, u.y, u.z, 0.0f}, {d.x, d.y, d.z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    QuaternionRotationMatrix(out, m);
    return out;
}

Hw::cVec3* CameraPose::getAngles(const CameraPose& pose, Hw::cVec3* out)
{
    // The back direction eye - target gives the view's yaw without the sign
    // of a negated zero.
    const double bx = double(pose.eye.x) - pose.target.x, by = double(pose.eye.y) - pose.target.y,
                 bz = double(pose.eye.z) - pose.target.z;
    const double e = std::atan2(-by, std::sqrt(bx * bx + bz * bz));
    const double yaw0 = std::atan2(bx, bz);
    Hw::cMatrix ry, rx;
    MatrixRotationY(&ry, float(-yaw0));
    MatrixRotationX(&rx, float(-e));
    // Turned as a unit vector, so that no component overflows.
    Hw::cVec3 u;
    Vec3TransformVector(&u, normalizedOrUp(pose.up), ry);
    Vec3TransformVector(&u, u, rx);
    out->x = float(-e);
    out->y = WrapAngle(float(yaw0 + 3.141592653589793));
    out->z = std::atan2(-u.x, u.y);
    return out;
}
