#pragma once
// Immediate primitives: draw works that carry their world matrix, colour,
// flags and their own vertices (and indices) for one frame. They come from
// the current set of a `PrimHeapPair` and are never freed; a primitive
// registered with `OtAddWork` (callback `Hw::drawOtWork`) while one set is
// current is drawn after the next swap.
#include "hw/device/OtWork.h"
#include "hw/device/VertexBuffer.h"
#include "system/math/Types.h"

#include <cstdint>

namespace Hw {

struct PrimHeapPair;
class cTexture;
class cTextureInstance;

// Direct3D primitive types.
inline constexpr uint32_t kPrimPointList = 1, kPrimLineList = 2, kPrimLineStrip = 3, kPrimTriangleList = 4,
                          kPrimTriangleStrip = 5, kPrimTriangleFan = 6;

// Draw flags.
inline constexpr uint32_t kPrimFlagPrePass = 0x01;     // a first pass in half colour, depth test off
inline constexpr uint32_t kPrimFlagNoZWrite = 0x02;
inline constexpr uint32_t kPrimFlagNoCull = 0x04;
inline constexpr uint32_t kPrimFlagCullCw = 0x08;
inline constexpr uint32_t kPrimFlagRotated = 0x10;     // the rotated PF preset
inline constexpr uint32_t kPrimFlagZWrite = 0x20;
inline constexpr uint32_t kPrimFlagOpaque = 0x40;      // blend (ONE, ZERO), depth test off
inline constexpr uint32_t kPrimFlagAlphaShader = 0x80; // the alpha PFT preset

// What every primitive starts with after its work part.
class cPrimBase : public cOtWork {
public:
    alignas(16) cMatrix world{};
    cVertexBuffer positions;
};

class cPrimF : public cPrimBase {
public:
    uint32_t type = 0, colour = 0, flags = 0;
    static cPrimF* createEmpty(PrimHeapPair* pair, uint32_t count);
    static cPrimF* create(PrimHeapPair* pair, const float* positions, uint32_t count);
    static cPrimF* createFromVec4(PrimHeapPair* pair, const float* positions, uint32_t count);
    void draw(_OT_INFO* info) override;
};

class cPrimFV : public cPrimBase {
public:
    uint32_t type = 0, colour = 0, outlineColour = 0;
    static cPrimFV* createEmpty(PrimHeapPair* pair, uint32_t count);
    static cPrimFV* create(PrimHeapPair* pair, const float* positions, uint32_t count);
    static cPrimFV* createFromVec4(PrimHeapPair* pair, const float* positions, uint32_t count);
    void draw(_OT_INFO* info) override;
};

class cPrimIF : public cPrimBase {
public:
    cIndexBuffer indices;
    uint32_t type = 0, colour = 0, flags = 0;
    static cPrimIF* createEmpty(PrimHeapPair* pair, uint32_t count, uint32_t indexCount);
    static cPrimIF* create(PrimHeapPair* pair, const float* positions, uint32_t count, const uint16_t* indices,
                           uint32_t indexCount);
    static cPrimIF* createFromVec4(PrimHeapPair* pair, const float* positions, uint32_t count,
                                   const uint16_t* indices, uint32_t indexCount);
    void draw(_OT_INFO* info) override;
};

class cPrimIFT : public cPrimBase {
public:
    cVertexBuffer texCoords;
    cIndexBuffer indices;
    const cTextureInstance* texture = nullptr;
    uint32_t type = 0, colour = 0, flags = 0;
    static cPrimIFT* createEmpty(PrimHeapPair* pair, uint32_t count, uint32_t indexCount);
    static cPrimIFT* create(PrimHeapPair* pair, const float* positions, const float* texCoords, uint32_t count,
                            const uint16_t* indices, uint32_t indexCount);
    static cPrimIFT* createFromVec4(PrimHeapPair* pair, const float* positions, const float* texCoords,
                                    uint32_t count, const uint16_t* indices, uint32_t indexCount);
    void draw(_OT_INFO* info) override;
};

class cPrimG : public cPrimBase {
public:
    cVertexBuffer colours;
    uint32_t type = 0, colour = 0, flags = 0;
    static cPrimG* createEmpty(PrimHeapPair* pair, uint32_t count);
    static cPrimG* create(PrimHeapPair* pair, const float* positions, const uint8_t* colours, uint32_t count);
    static cPrimG* createFromVec4(PrimHeapPair* pair, const float* positions, const uint8_t* colours,
                                  uint32_t count);
    void draw(_OT_INFO* info) override;
};

class cPrimFT : public cPrimBase {
public:
    cVertexBuffer texCoords;
    const cTextureInstance* texture = nullptr;
    uint32_t type = 0, colour = 0, flags = 0;
    static cPrimFT* createEmpty(PrimHeapPair* pair, uint32_t count);
    static cPrimFT* create(PrimHeapPair* pair, const float* positions, const float* texCoords, uint32_t count);
    static cPrimFT* createFromVec4(PrimHeapPair* pair, const float* positions, const float* texCoords,
                                   uint32_t count);
    void draw(_OT_INFO* info) override;
};

// The planes are the caller's textures (entry 0 of each is bound); they must
// live until the primitive has been drawn.
class cPrimFTyuv : public cPrimBase {
public:
    cVertexBuffer texCoords;
    const cTexture* planes[3] = {};
    uint32_t type = 0, colour = 0, flags = 0;
    static cPrimFTyuv* createEmpty(PrimHeapPair* pair, uint32_t count);
    static cPrimFTyuv* create(PrimHeapPair* pair, const float* positions, const float* texCoords, uint32_t count);
    static cPrimFTyuv* createFromVec4(PrimHeapPair* pair, const float* positions, const float* texCoords,
                                      uint32_t count);
    void draw(_OT_INFO* info) override;
};

class cPrimFTyuva : public cPrimBase {
public:
    cVertexBuffer texCoords;
    const cTexture* planes[4] = {};
    uint32_t flags = 0, type = 0, colour = 0;
    static cPrimFTyuva* createEmpty(PrimHeapPair* pair, uint32_t count);
    static cPrimFTyuva* create(PrimHeapPair* pair, const float* positions, const float* texCoords,
                               uint32_t count);
    static cPrimFTyuva* createFromVec4(PrimHeapPair* pair, const float* positions, const float* texCoords,
                                       uint32_t count);
    void draw(_OT_INFO* info) override;
};

// The four corners of a screen quad as a triangle strip (top left, top
// right, bottom left, bottom right): float3 positions at depth 0 and float2
// texture coordinates; orientation 1 turns the texture by a quarter.
void quadStrip(float x, float y, float width, float height, float u0, float v0, float u1, float v1,
               uint32_t orientation, float positions[12], float texCoords[8]);

}  // namespace Hw
