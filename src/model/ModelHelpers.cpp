#include "model/ModelHelpers.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "lib/xml/Xml.h"

namespace ModelHelpers {

namespace {

float gHalfFactors[64];
std::atomic<bool> gHalfReady{false};

const float* halfFactors()
{
    if (!gHalfReady.load(std::memory_order_acquire)) initializeHalfTable();
    return gHalfFactors;
}

// Cyclic Jacobi diagonalisation of a symmetric 3x3 matrix; `v` receives the
// eigenvectors as columns.
void jacobi(float a[3][3], float v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0f : 0.0f;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const float off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off == 0.0f) return;
        const float threshold = sweep < 3 ? 0.2f * off / 9.0f : 0.0f;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const float g = 100.0f * std::fabs(a[p][q]);
                if (sweep > 3 && std::fabs(a[p][p]) + g == std::fabs(a[p][p]) &&
                    std::fabs(a[q][q]) + g == std::fabs(a[q][q])) {
                    a[p][q] = a[q][p] = 0.0f;
                    continue;
                }
                if (std::fabs(a[p][q]) <= threshold) continue;
                const float h = a[q][q] - a[p][p];
                float t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    const float theta = 0.5f * h / a[p][q];
                    t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                    if (theta < 0.0f) t = -t;
                }
                const float c = 1.0f / std::sqrt(1.0f + t * t), s = t * c;
                // A' = J^T A J with the rotation in the (p, q) plane.
                for (int k = 0; k < 3; ++k) {
                    const float akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const float apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const float vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
}

}  // namespace

void initializeHalfTable()
{
    for (int e = 0; e < 32; ++e) {
        const float f = std::ldexp(1.0f, e - 15);
        gHalfFactors[e] = f;
        gHalfFactors[e + 32] = -f;
    }
    gHalfReady.store(true, std::memory_order_release);
}

float halfToFloat(uint16_t half)
{
    if ((half & 0x7C00) == 0) return 0.0f;
    return float(1024 + (half & 0x3FF)) / 1024.0f * halfFactors()[half >> 10];
}

uint16_t floatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return floatToHalf(bits);
}

uint16_t floatToHalf(uint32_t bits)
{
    const int32_t e = int32_t(bits >> 23 & 0xFF);
    int32_t he = 0;
    if (e != 0) he = e - 112 < 1 ? 1 : e - 112 > 31 ? 31 : e - 112;
    const uint32_t mantissa = bits >> 13 & 0x3FF;
    const uint16_t h = uint16_t((bits >> 16 & 0x8000) | uint32_t(he) << 10 | mantissa);
    if (he == 0 || mantissa == 0) return h;
    float input;
    std::memcpy(&input, &bits, 4);
    const float errLow = std::fabs(halfToFloat(uint16_t(h - 1)) - input);
    const float errMid = std::fabs(halfToFloat(h) - input);
    const float errHigh = std::fabs(halfToFloat(uint16_t(h + 1)) - input);
    if (errMid <= errLow && errMid <= errHigh) return h;
    if (errHigh <= errLow && !(errMid < errHigh)) return uint16_t(h + 1);
    return uint16_t(h - 1);
}

void fitOrientedBox(OrientedBox* out, const float (*points)[4], uint32_t count)
{
    std::memset(out, 0, sizeof(*out));
    for (int k = 0; k < 3; ++k) out->axes[k][k] = 1.0f;
    if (count == 0 || points == nullptr) return;  // a zero box at the origin
    double mean[3] = {0, 0, 0};
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) mean[k] += points[i][k];
    for (double& m : mean) m /= count;
    double cov[3][3] = {};
    for (uint32_t i = 0; i < count; ++i) {
        double d[3];
        for (int k = 0; k < 3; ++k) d[k] = points[i][k] - mean[k];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cov[r][c] += d[r] * d[c];
    }
    float a[3][3], v[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = float(cov[r][c] / count);
    jacobi(a, v);
    bool bad = false;
    for (int k = 0; k < 3; ++k) {
        float axis[3] = {v[0][k], v[1][k], v[2][k]};
        const float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (int j = 0; j < 3; ++j) {
            out->axes[k][j] = len > 0.0f ? axis[j] / len : axis[j];
            if (std::isnan(out->axes[k][j])) bad = true;
        }
        out->axes[k][3] = 0.0f;
    }
    if (bad) {
        std::memset(out->axes, 0, sizeof(out->axes));
        for (int k = 0; k < 3; ++k) out->axes[k][k] = 1.0f;
    }
    float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            const float d = points[i][0] * out->axes[k][0] + points[i][1] * out->axes[k][1] +
                            points[i][2] * out->axes[k][2];
            lo[k] = d < lo[k] ? d : lo[k];
            hi[k] = d > hi[k] ? d : hi[k];
        }
    for (int k = 0; k < 3; ++k) {
        out->extents[k] = (hi[k] - lo[k]) * 0.5f;
        for (int j = 0; j < 3; ++j) out->centre[j] += out->axes[k][j] * (lo[k] + out->extents[k]);
    }
    out->centre[3] = 1.0f;
}

bool readIntAttribute(const cXml& xml, int32_t node, const char* name, int32_t* out)
{
    const int32_t data = xml.findAttribute(node, name);
    if (data < 0) return false;
    xml.getValueI32(data, out);
    return true;
}

}  // namespace ModelHelpers
