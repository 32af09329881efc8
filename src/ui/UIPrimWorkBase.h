#pragma once
// The base of the UI's primitive draw works: textured, coloured quads on a
// screen layer of the ordering table. A work keeps what it was given (layer,
// quads, texture, sampling, texture mode, colour); each quad's corners go
// into the current frame heaps when it is filled, and the draw (next frame)
// draws them with the PFT preset (the PF preset without a texture) in pixel
// coordinates. The texture mode and transform are kept but not yet applied.
#include <cstdint>

#include "hw/device/OtWork.h"
#include "hw/device/VertexBuffer.h"

namespace Hw {
class cTexture;
}

// One quad: position and size in pixels, the texture rectangle's corners,
// the orientation (0 upright, 1 turned by a quarter) and the vertex colour
// factors.
struct UIQuad {
    float x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    uint32_t orientation = 0;
    float colourFactors[4] = {1, 1, 1, 1};
};

class cUIPrimWorkBase : public Hw::cOtWork {
public:
    static constexpr uint32_t kScreenLayer = 1;
    static constexpr uint32_t kLayerCount = 4;
    static constexpr uint32_t kMaxQuads = 4;

    cUIPrimWorkBase() = default;
    ~cUIPrimWorkBase() override;

    void draw(Hw::_OT_INFO* info) override;
    virtual uint32_t verticesPerPrimitive() const { return 4; }
    virtual uint32_t vertexCount() const { return 4 * primitiveCount_; }
    virtual uint32_t primitiveKind() const { return primitiveKind_; }

    // Sets the work up on the layer with room for `quads` quads; 0 for a
    // layer that does not exist or no room.
    int32_t setup(uint32_t layer, uint32_t quads);
    // Binds the texture with the sampling value (1 point, 2 linear).
    void setTexture(const Hw::cTexture* texture, uint32_t sampling, uint32_t unused);
    // Sets the transform (null: none) and the texture mode (0 or 2).
    int32_t setTextureMode(const float* matrix, uint32_t mode);
    // Fills the next quad; 0 when the work has no room left, is not set up,
    // or the frame heaps have no room for its corners.
    uint32_t fillQuad(const UIQuad& quad);
    void setColour(float r, float g, float b, float a);

    uint32_t layer() const { return layer_; }
    uint32_t quadCapacity() const { return quadCapacity_; }
    uint32_t primitiveCount() const { return primitiveCount_; }
    const UIQuad& quad(uint32_t i) const { return quads_[i]; }
    const Hw::cTexture* texture() const { return texture_; }
    uint32_t sampling() const { return sampling_; }
    uint32_t textureMode() const { return textureMode_; }
    const float* colour() const { return colour_; }

    // Draws of every UI primitive work since the program started.
    static uint64_t drawCount();

protected:
    uint32_t primitiveCount_ = 0;
    uint32_t primitiveKind_ = 0;

private:
    uint32_t layer_ = kLayerCount;
    uint32_t quadCapacity_ = 0;
    UIQuad quads_[kMaxQuads];
    Hw::cVertexBuffer positions_[kMaxQuads];
    Hw::cVertexBuffer texCoords_[kMaxQuads];
    const Hw::cTexture* texture_ = nullptr;
    uint32_t sampling_ = 0;
    uint32_t textureMode_ = 0;
    float colour_[4] = {1, 1, 1, 1};
};
