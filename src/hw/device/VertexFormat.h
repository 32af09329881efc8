#pragma once
// The vertex declaration object: made from a Direct3D element list (ended
// by the element whose stream is 0xFF), with the mask of the vertex inputs
// the list supplies. Every vertex format class derives from it.
#include "platform/gfx.h"

#include <cstdint>

namespace Hw {

using VertexElement = platform::VertexElement;
inline constexpr VertexElement kDeclEnd = {0xFF, 0, 17, 0, 0, 0};

// Usage-mask bits.
inline constexpr uint32_t kUsageMaskPosition = 0x1, kUsageMaskNormal = 0x2, kUsageMaskTangent = 0x4,
                          kUsageMaskBlendWeight = 0x10, kUsageMaskBlendIndices = 0x20, kUsageMaskTexCoord0 = 0x100,
                          kUsageMaskColor = 0x10000;
// The mask of at most 16 elements up to the end marker.
uint32_t usageMaskOf(const VertexElement* elements);

class cVertexFormat {
public:
    cVertexFormat() = default;
    virtual ~cVertexFormat();
    cVertexFormat(const cVertexFormat&) = delete;
    cVertexFormat& operator=(const cVertexFormat&) = delete;

    // The format's own list (each class has one).
    virtual bool create() = 0;
    // Generic creation: releases the declaration it held; false without a
    // device, for a list without an end marker within 64 elements, or when
    // the device refuses it (an element type, stream or input the backends
    // do not take).
    bool create(const VertexElement* elements);
    void release();

    uint32_t declaration() const { return declaration_; }
    uint32_t usageMask() const { return usageMask_; }

private:
    uint32_t declaration_ = 0;
    uint32_t usageMask_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace Hw
