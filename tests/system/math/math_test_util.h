#pragma once
#include "system/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace mathtest {

inline Hw::cMatrix identity()
{
    Hw::cMatrix m;
    MatrixIdentity(&m);
    return m;
}

// Plain triple-loop product, the reference for MatrixMultiply.
inline Hw::cMatrix naiveProduct(const Hw::cMatrix& a, const Hw::cMatrix& b)
{
    Hw::cMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

inline float maxDiff(const Hw::cMatrix& a, const Hw::cMatrix& b)
{
    float d = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d = std::fmax(d, std::fabs(a.m[i][j] - b.m[i][j]));
    return d;
}

inline float maxDiff(const Hw::cVec3& a, const Hw::cVec3& b)
{
    return std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
}

inline bool bitEqual(const Hw::cMatrix& a, const Hw::cMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(a.m[i][j] == b.m[i][j])) return false;
    return true;
}

// Equal bit for bit, signs of zeros included.
inline bool sameBits(const Hw::cMatrix& a, const Hw::cMatrix& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline Hw::cMatrix eulerMatrix(float x, float y, float z, int order)
{
    Hw::cMatrix m;
    MatrixFromEuler(&m, Hw::cVec3{x, y, z}, order);
    return m;
}

// A fixed-seed source of test values.
struct Rng {
    std::mt19937 gen{12345};
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    Hw::cVec3 vec(float lo, float hi) { return Hw::cVec3{uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
    Hw::cVec3 unit()
    {
        for (;;) {
            Hw::cVec3 v = vec(-1.0f, 1.0f);
            float l = Vec3Length(v);
            if (l > 0.1f && l <= 1.0f) return Hw::cVec3{v.x / l, v.y / l, v.z / l};
        }
    }
    Hw::cMatrix matrix(float lo, float hi)
    {
        Hw::cMatrix m;
        for (auto& row : m.m)
            for (float& f : row) f = uniform(lo, hi);
        return m;
    }
};

// Is the angle the asin axis of the order?
inline int asinAxis(int order)
{
    switch (order) {
    case 1:
    case 3: return 2;
    case 2:
    case 4: return 0;
    default: return 1;
    }
}

}  // namespace mathtest
