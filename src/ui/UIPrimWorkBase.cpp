#include "ui/UIPrimWorkBase.h"

#include "hw/device/Device.h"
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

// The quads go to the device's frame queue: their positions and sizes are
// back-buffer pixels already; each vertex colour is the work's colour times
// the quad's colour factors.
void cUIPrimWorkBase::draw(Hw::_OT_INFO*)
{
    gDraws.fetch_add(1, std::memory_order_relaxed);
    const Hw::cTextureInstance* entry = texture_ ? texture_->getEntry(0) : nullptr;
    for (uint32_t i = 0; i < primitiveCount_ && i < kMaxQuads; ++i) {
        const UIQuad& q = quads_[i];
        Hw::QuadDraw d;
        d.x = q.x, d.y = q.y, d.width = q.width, d.height = q.height;
        d.u0 = q.u0, d.v0 = q.v0, d.u1 = q.u1, d.v1 = q.v1;
        d.orientation = q.orientation;
        for (int c = 0; c < 4; ++c) d.colour[c] = colour_[c] * q.colourFactors[c];
        d.texture = entry ? entry->texture : nullptr;
        d.linear = sampling_ == 2;
        Hw::queueQuadDraw(d);
    }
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
