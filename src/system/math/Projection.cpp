#include "system/math/Projection.h"

#include "system/math/Matrix.h"
#include "system/math/Vector.h"

#include <cmath>

namespace {

void clear(Hw::cMatrix* out)
{
    *out = Hw::cMatrix{};
}

}  // namespace

void MatrixOrthoOffCenterRH(Hw::cMatrix* out, float l, float r, float b, float t, float zn, float zf)
{
    MatrixScaling(out, 2.0f / (r - l), 2.0f / (t - b), 1.0f / (zn - zf));
    out->m[3][0] = (l + r) / (l - r);
    out->m[3][1] = (t + b) / (b - t);
    out->m[3][2] = zn / (zn - zf);
}

void MatrixPerspectiveRH(Hw::cMatrix* out, float w, float h, float zn, float zf)
{
    clear(out);
    out->m[0][0] = 2.0f * zn / w;
    out->m[1][1] = 2.0f * zn / h;
    out->m[2][2] = zf / (zn - zf);
    out->m[2][3] = -1.0f;
    out->m[3][2] = out->m[2][2] * zn;
}

void MatrixPerspectiveFov(Hw::cMatrix* out, float fovY, float aspect, float zn, float zf, float ox, float oy)
{
    float half = fovY / 2.0f;
    float c = std::cos(half);
    float s = std::sin(half);
    float yScale = c / s;
    float xScale = yScale / aspect;
    clear(out);
    out->m[0][0] = xScale;
    out->m[1][1] = yScale;
    out->m[2][2] = zf / (zn - zf);
    out->m[2][3] = -1.0f;
    out->m[3][2] = out->m[2][2] * zn;
    out->m[2][0] = -2.0f * ox;
    out->m[2][1] = -2.0f * oy;
}

void MatrixLookAtRH(Hw::cMatrix* out, const Hw::cVec3& eye, const Hw::cVec3& at, const Hw::cVec3& up)
{
    Hw::cVec3 z, x, y, t;
    Vec3Sub(&t, eye, at);
    SafeNormalize(&z, t);
    Vec3Cross(&t, up, z);
    SafeNormalize(&x, t);
    Vec3Cross(&t, z, x);
    SafeNormalize(&y, t);
    *out = Hw::cMatrix{{{x.x, y.x, z.x, 0.0f},
                        {x.y, y.y, z.y, 0.0f},
                        {x.z, y.z, z.z, 0.0f},
                        {-Vec3Dot(x, eye), -Vec3Dot(y, eye), -Vec3Dot(z, eye), 1.0f}}};
}

void WorldToScreen(Hw::cVec3* out, const Hw::cVec3& p, const Hw::Viewport& vp, const Hw::cMatrix& projection,
                   const Hw::cMatrix& view)
{
    const float x = static_cast<float>(vp.x), y = static_cast<float>(vp.y);
    const float width = static_cast<float>(vp.width), height = static_cast<float>(vp.height);
    Hw::cVec3 v;
    Vec3TransformPoint(&v, p, view);
    float w = -v.z;
    if (std::fabs(w) < 0.000001f) {
        *out = Hw::cVec3{x + width * 0.5f, y + height * 0.5f, 0.0f};
        return;
    }
    Hw::cVec3 c;
    Vec3TransformPoint(&c, v, projection);
    float r = 1.0f / w;
    Hw::cVec3 n{c.x * r, c.y * r, c.z * r};
    out->x = x + width * (n.x + 1.0f) * 0.5f;
    out->y = y + height * (1.0f - n.y) * 0.5f;
    out->z = n.z;
}

void ScreenToWorld(Hw::cVec3* out, const Hw::cVec3& s, const Hw::Viewport& vp, const Hw::cMatrix& projection,
                   const Hw::cMatrix& view)
{
    const auto& P = projection.m;
    const auto& V = view.m;
    float w = P[3][2] / (s.z + P[2][2]);
    float xv = ((s.x - static_cast<float>(vp.x)) * 2.0f / static_cast<float>(vp.width) - 1.0f) * w / P[0][0];
    float yv = (2.0f * (s.y - static_cast<float>(vp.y)) / static_cast<float>(vp.height) - 1.0f) * (-w) / P[1][1];
    float zv = -w;
    Hw::cVec3 d{xv - V[3][0], yv - V[3][1], zv - V[3][2]};
    Hw::cVec3 r{V[0][0] * d.x + V[0][1] * d.y + V[0][2] * d.z, V[1][0] * d.x + V[1][1] * d.y + V[1][2] * d.z,
                V[2][0] * d.x + V[2][1] * d.y + V[2][2] * d.z};
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
}
