#include "math_test_util.h"

namespace {

const Hw::Viewport kViewport{10, 20, 1280, 720};

Hw::cMatrix perspective(float fov = 1.0f, float aspect = 16.0f / 9.0f, float zn = 0.5f, float zf = 500.0f)
{
    Hw::cMatrix p;
    MatrixPerspectiveFov(&p, fov, aspect, zn, zf, 0.0f, 0.0f);
    return p;
}

Hw::cMatrix lookAt(const Hw::cVec3& eye, const Hw::cVec3& at)
{
    Hw::cMatrix v;
    MatrixLookAtRH(&v, eye, at, Hw::cVec3{0, 1, 0});
    return v;
}

}  // namespace

TEST(Projection, PerspectiveElements)
{
    Hw::cMatrix p;
    MatrixPerspectiveFov(&p, kHalfPi, 1.0f, 1.0f, 100.0f, 0.0f, 0.0f);
    EXPECT_NEAR(p.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_EQ(p.m[2][3], -1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p.m[3][2], p.m[2][2] * 1.0f);

    MatrixPerspectiveRH(&p, 2.0f, 1.0f, 1.0f, 10.0f);
    EXPECT_EQ(p.m[0][0], 1.0f);
    EXPECT_EQ(p.m[1][1], 2.0f);
    // The near plane's corner maps to the device corner at depth 0.
    Hw::cVec3 s;
    WorldToScreen(&s, Hw::cVec3{1.0f, 0.5f, -1.0f}, Hw::Viewport{0, 0, 100, 100}, p, mathtest::identity());
    EXPECT_NEAR(s.x, 100.0f, 1e-4f);
    EXPECT_NEAR(s.y, 0.0f, 1e-4f);
    EXPECT_NEAR(s.z, 0.0f, 1e-6f);
}

TEST(Projection, OffsetMovesThePicture)
{
    Hw::cMatrix p;
    MatrixPerspectiveFov(&p, 1.0f, 1.0f, 1.0f, 100.0f, 0.25f, -0.5f);
    Hw::cVec3 s;
    WorldToScreen(&s, Hw::cVec3{0, 0, -10}, Hw::Viewport{0, 0, 200, 100}, p, mathtest::identity());
    EXPECT_NEAR(s.x, 100.0f + 0.25f * 200.0f, 1e-3f);  // a quarter width to the right
    EXPECT_NEAR(s.y, 50.0f + 0.5f * 100.0f, 1e-3f);    // half a height downwards
}

TEST(Projection, OrthoOffCenterMapsTheBoxToTheDeviceCube)
{
    Hw::cMatrix o;
    MatrixOrthoOffCenterRH(&o, -2, 6, -1, 3, 1, 11);
    Hw::cVec3 c;
    Vec3TransformPoint(&c, Hw::cVec3{-2, -1, -1}, o);
    EXPECT_NEAR(c.x, -1.0f, 1e-6f);
    EXPECT_NEAR(c.y, -1.0f, 1e-6f);
    EXPECT_NEAR(c.z, 0.0f, 1e-6f);
    Vec3TransformPoint(&c, Hw::cVec3{6, 3, -11}, o);
    EXPECT_NEAR(c.x, 1.0f, 1e-6f);
    EXPECT_NEAR(c.y, 1.0f, 1e-6f);
    EXPECT_NEAR(c.z, 1.0f, 1e-6f);
    EXPECT_EQ(o.m[3][3], 1.0f);
}

TEST(Projection, LookAt)
{
    Hw::cVec3 eye{1, 2, 3}, at{4, 2, -1}, v;
    Hw::cMatrix view = lookAt(eye, at);
    Vec3TransformPoint(&v, eye, view);
    EXPECT_LT(mathtest::maxDiff(v, Hw::cVec3{0, 0, 0}), 1e-6f);
    Vec3TransformPoint(&v, at, view);
    EXPECT_LT(mathtest::maxDiff(v, Hw::cVec3{0, 0, -5}), 1e-5f);

    // eye = at: no NaN, the axes fall back to (0, 1, 0).
    view = lookAt(eye, eye);
    for (auto& row : view.m)
        for (float f : row) EXPECT_FALSE(std::isnan(f));
}

TEST(Projection, WorldToScreenCentreAndDepth)
{
    Hw::cMatrix proj = perspective(), view = lookAt(Hw::cVec3{0, 1, 0}, Hw::cVec3{0, 1, -1});
    Hw::cVec3 s;
    WorldToScreen(&s, Hw::cVec3{0, 1, 0}, kViewport, proj, view);  // the camera itself
    EXPECT_EQ(s.x, 10.0f + 640.0f);
    EXPECT_EQ(s.y, 20.0f + 360.0f);
    EXPECT_EQ(s.z, 0.0f);
    WorldToScreen(&s, Hw::cVec3{0, 1, -0.5f}, kViewport, proj, view);
    EXPECT_NEAR(s.x, 650.0f, 1e-3f);
    EXPECT_NEAR(s.y, 380.0f, 1e-3f);
    EXPECT_NEAR(s.z, 0.0f, 1e-6f);
    WorldToScreen(&s, Hw::cVec3{0, 1, -500.0f}, kViewport, proj, view);
    EXPECT_NEAR(s.z, 1.0f, 1e-6f);
    WorldToScreen(&s, Hw::cVec3{0, 1, -20.0f}, kViewport, proj, view);
    EXPECT_GT(s.z, 0.0f);
    EXPECT_LT(s.z, 1.0f);
}

TEST(Projection, ScreenToWorldInvertsWorldToScreen)
{
    mathtest::Rng rng;
    for (int i = 0; i < 300; ++i) {
        Hw::cVec3 eye = rng.vec(-50, 50), at = rng.vec(-50, 50);
        Hw::cMatrix proj = perspective(rng.uniform(0.5f, 1.5f)), view = lookAt(eye, at);
        // A point in front of the camera.
        Hw::cVec3 dir;
        Vec3Sub(&dir, at, eye);
        Vec3Normalize(&dir, dir);
        float dist = rng.uniform(1.0f, 100.0f);
        Hw::cVec3 p{eye.x + dir.x * dist, eye.y + dir.y * dist, eye.z + dir.z * dist};
        Hw::cVec3 jitter = rng.vec(-0.2f * dist, 0.2f * dist);
        Vec3Add(&p, p, jitter);
        Hw::cVec3 s, back;
        WorldToScreen(&s, p, kViewport, proj, view);
        ScreenToWorld(&back, s, kViewport, proj, view);
        EXPECT_LT(mathtest::maxDiff(back, p), 2e-3f * dist) << i;
    }
}
