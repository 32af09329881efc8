#include "hw/device/RenderState.h"

namespace Hw {

namespace {
struct Cache {
    uint32_t alphaBlend = 0;
    uint32_t source = kBlendOne;
    uint32_t destination = kBlendZero;
    uint32_t operation = kBlendOpAdd;
};
Cache gCache;
uint64_t gChanges = 0;
}  // namespace

uint32_t setAlphaBlendEnable(uint32_t on)
{
    uint32_t v = on ? 1u : 0u;
    if (gCache.alphaBlend == v) return 0;
    gCache.alphaBlend = v;
    ++gChanges;
    return 1;
}

uint32_t setBlendFunc(uint32_t source, uint32_t destination, uint32_t operation)
{
    uint32_t sent = 0;
    if (gCache.source != source) gCache.source = source, ++sent;
    if (gCache.destination != destination) gCache.destination = destination, ++sent;
    if (gCache.operation != operation) gCache.operation = operation, ++sent;
    gChanges += sent;
    return sent ? 1u : 0u;
}

uint32_t getAlphaBlendEnable() { return gCache.alphaBlend; }

void getBlendFunc(uint32_t& source, uint32_t& destination, uint32_t& operation)
{
    source = gCache.source;
    destination = gCache.destination;
    operation = gCache.operation;
}

void resetRenderStateCache() { gCache = Cache{}; }
uint64_t renderStateChanges() { return gChanges; }

}  // namespace Hw
