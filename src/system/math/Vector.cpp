#include "system/math/Vector.h"

void SafeNormalize(Hw::cVec3* out, const Hw::cVec3& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        *out = Hw::cVec3{0.0f, 1.0f, 0.0f};
        return;
    }
    float s = Vec3LengthSq(v);
    if (!(s > 0.0f)) {
        out->x = 0.0f;
        out->y = 1.0f;
        out->z = 0.0f;
        return;
    }
    if (std::isinf(s)) {
        // Finite components whose squares overflow: scale them down first.
        float big = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
        Hw::cVec3 small{v.x / big, v.y / big, v.z / big};
        Vec3Normalize(out, small);
        return;
    }
    float len = std::sqrt(s);
    out->x = v.x / len;
    out->y = v.y / len;
    out->z = v.z / len;
}
