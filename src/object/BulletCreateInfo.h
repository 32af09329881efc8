#pragma once
// The creation record of a bullet: how its transform is given (in world
// space or relative to its owner) and the owner part it is attached to.
#include <cstdint>

#include "system/math/Types.h"

struct BulletCreateInfo {
    static constexpr uint32_t kTransformWorld = 0x1;
    static constexpr uint32_t kTransformLocal = 0x2;

    uint32_t transformMode = 0;
    Hw::cVec4 position{};
    Hw::cVec4 rotation{};
    Hw::cVec4 scale{};
    float transformA = 0.0f;
    float transformB = 0.0f;
    uint32_t attachOwner = 0;
    uint16_t attachPart = 0;
    Hw::cVec4 attachOffset{};

    // Bit 0 set, bit 1 cleared; the vectors and the two floats copied.
    void setWorldTransform(const Hw::cVec4& p, const Hw::cVec4& r, const Hw::cVec4& s, float a, float b)
    {
        transformMode = (transformMode | kTransformWorld) & ~kTransformLocal;
        setTransform(p, r, s, a, b);
    }
    // Bit 1 set, bit 0 cleared.
    void setLocalTransform(const Hw::cVec4& p, const Hw::cVec4& r, const Hw::cVec4& s, float a, float b)
    {
        transformMode = (transformMode | kTransformLocal) & ~kTransformWorld;
        setTransform(p, r, s, a, b);
    }
    void setAttachParts(uint32_t owner, uint16_t part, const Hw::cVec4& offset)
    {
        attachOwner = owner;
        attachPart = part;
        attachOffset = offset;
    }

private:
    void setTransform(const Hw::cVec4& p, const Hw::cVec4& r, const Hw::cVec4& s, float a, float b)
    {
        position = p;
        rotation = r;
        scale = s;
        transformA = a;
        transformB = b;
    }
};
