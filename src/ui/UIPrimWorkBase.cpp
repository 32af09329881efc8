#include "ui/UIPrimWorkBase.h"

#include <atomic>

namespace {
std::atomic<uint64_t> gDraws{0};
}

cUIPrimWorkBase::~cUIPrimWorkBase()
{
    texture_ = nullptr;
    quadCapacity_ = primitiveCount_ = 0;
}

void cUIPrimWorkBase::draw() { gDraws.fetch_add(1, std::memory_order_relaxed); }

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
