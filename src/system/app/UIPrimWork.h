#pragma once
// The application's own UI primitive work: one textured, coloured quad
// queued into the scene's ordering table and drawn by the UI primitive base.
// The logo sequence draws its logos with drawUIQuad.
#include <cstdint>

#include "ui/UIPrimWorkBase.h"

namespace Hw {
class cPrimHeap;
class cTexture;
}  // namespace Hw

class cUIPrimWork : public cUIPrimWorkBase {
public:
    // The ordering-table sub-layer of the application's UI quads, and the
    // table layer they are drawn in.
    static constexpr uint32_t kPriority = 103;
    static constexpr uint32_t kTableLayer = 1;
    // Bit 27 of a texture's flags asks for texture mode 2.
    static constexpr uint32_t kTextureFlagMode2 = 1u << 27;

    // A new work constructed in the prim heap (32-byte aligned); null
    // without a heap or room in it.
    static cUIPrimWork* create(Hw::cPrimHeap* heap);

    cUIPrimWork() = default;
    ~cUIPrimWork() override = default;

    void draw(Hw::_OT_INFO* info) override { cUIPrimWorkBase::draw(info); }
    uint32_t verticesPerPrimitive() const override { return 4; }
    uint32_t vertexCount() const override { return 2 * primitiveCount_; }
    uint32_t primitiveKind() const override { return primitiveKind_; }
};

// Queues one quad: position and size in pixels, the texture rectangle
// (left u, top v, right u, bottom v), the orientation (0 upright, 1 turned
// by a quarter), the colour and the texture (null: none), sampled smoothly
// or not. Nothing is drawn without room in the frame heaps, or when the
// work cannot be set up or registered.
void drawUIQuad(float x, float y, float width, float height, float u0, float v0, float u1, float v1,
                uint32_t orientation, float r, float g, float b, float a, const Hw::cTexture* texture, bool smooth);
