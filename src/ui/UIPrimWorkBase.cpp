#include "ui/UIPrimWorkBase.h"

#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/Prim.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/RenderState.h"
#include "hw/device/ShaderPreset.h"
#include "hw/device/Texture.h"

#include <atomic>

namespace {
std::atomic<uint64_t> gDraws{0};
}

cUIPrimWorkBase::~cUIPrimWorkBase()
{
    texture_ = nullptr;
    quadCapacity_ = primitiveCount_ = 0;
}

// Each quad is drawn as a strip in back-buffer pixels; its colour is the
// work's colour times the quad's colour factors.
void cUIPrimWorkBase::draw(Hw::_OT_INFO*)
{
    gDraws.fetch_add(1, std::memory_order_relaxed);
    const Hw::cTextureInstance* entry = texture_ ? texture_->getEntry(0) : nullptr;
    Hw::setPresetViewProj(Hw::pixelProjection(float(Hw::getRenderTargetWidth()), float(Hw::getRenderTargetHeight())));
    Hw::cMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    Hw::setAlphaBlendEnable(1);
    Hw::setBlendFunc(Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, Hw::kBlendOpAdd);
    const uint32_t zEnable = Hw::getRenderStateCache().zEnable;
    Hw::setZEnable(0);
    Hw::cShaderPreset& preset = entry ? static_cast<Hw::cShaderPreset&>(Hw::g_ShaderPFT) : Hw::g_ShaderPF;
    for (uint32_t i = 0; i < primitiveCount_ && i < kMaxQuads; ++i) {
        if (!positions_[i].buffer()) continue;
        float c[4];
        for (int k = 0; k < 4; ++k) c[k] = colour_[k] * quads_[i].colourFactors[k];
        preset.setColourF(c);
        preset.setWorld(identity);
        Hw::setShader(&preset);
        Hw::setStreamSource(0, &positions_[i]);
        if (entry) {
            // Sharp sampling keeps the preset's handle but point filters.
            Hw::SamplerHandle handle = Hw::g_ShaderPFT.samplerHandle();
            if (sampling_ != 2) handle.state &= ~0xFFFu, handle.state |= 0x111u;
            Hw::setSamplerTexture(&handle, entry->texture);
            Hw::setVertexFormat(&Hw::g_VertexFormatPT);
            Hw::setStreamSource(1, &texCoords_[i]);
        } else {
            Hw::setVertexFormat(&Hw::g_VertexFormatP);
        }
        Hw::drawPrimitiveAuto(Hw::kPrimTriangleStrip);
    }
    Hw::setZEnable(zEnable);
}

uint64_t cUIPrimWorkBase::drawCount() { return gDraws.load(std::memory_order_relaxed); }

int32_t cUIPrimWorkBase::setup(uint32_t layer, uint32_t quads)
{
    if (layer >= kLayerCount || quads == 0 || quads > kMaxQuads) return 0;
    layer_ = layer;
    quadCapacity_ = quads;
    primitiveCount_ = 0;
    return 1;
}

void cUIPrimWorkBase::setTexture(const Hw::cTexture* texture, uint32_t sampling, uint32_t)
{
    texture_ = texture;
    sampling_ = sampling;
}

int32_t cUIPrimWorkBase::setTextureMode(const float*, uint32_t mode)
{
    textureMode_ = mode;
    return 1;
}

uint32_t cUIPrimWorkBase::fillQuad(const UIQuad& quad)
{
    if (primitiveCount_ >= quadCapacity_) return 0;
    Hw::cVertexBufferHeap* heap = Hw::g_PrimHeapPair.currentVertex;
    float positions[12], texCoords[8];
    Hw::quadStrip(quad.x, quad.y, quad.width, quad.height, quad.u0, quad.v0, quad.u1, quad.v1, quad.orientation,
                  positions, texCoords);
    const uint32_t i = primitiveCount_;
    if (!heap || !heap->alloc(&positions_[i], 12, 4) || !heap->alloc(&texCoords_[i], 8, 4) ||
        !positions_[i].write(positions, 12, 4) || !texCoords_[i].write(texCoords, 8, 4)) {
        positions_[i].init();
        texCoords_[i].init();
        return 0;
    }
    quads_[primitiveCount_++] = quad;
    return 1;
}

void cUIPrimWorkBase::setColour(float r, float g, float b, float a)
{
    colour_[0] = r;
    colour_[1] = g;
    colour_[2] = b;
    colour_[3] = a;
}
