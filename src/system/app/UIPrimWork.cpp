#include "system/app/UIPrimWork.h"

#include "hw/device/PrimHeap.h"
#include "hw/device/Texture.h"
#include "render/OtManager.h"

#include <new>

cUIPrimWork* cUIPrimWork::create(Hw::cPrimHeap* heap)
{
    void* block = Hw::LinearBuffer::alloc(heap, sizeof(cUIPrimWork), 32);
    return block ? new (block) cUIPrimWork() : nullptr;
}

void drawUIQuad(float x, float y, float width, float height, float u0, float v0, float u1, float v1,
                uint32_t orientation, float r, float g, float b, float a, const Hw::cTexture* texture, bool smooth)
{
    cUIPrimWork* work = cUIPrimWork::create(Hw::g_PrimHeapPair.currentPrim);
    if (!work) return;
    work->setColour(r, g, b, a);
    if (!work->setup(cUIPrimWorkBase::kScreenLayer, 1)) {
        work->~cUIPrimWork();
        return;
    }
    work->setTexture(texture, smooth ? 2 : 1, 0);
    const Hw::cTextureInstance* entry = texture ? texture->getEntry(0) : nullptr;
    bool mode2 = entry && (entry->flags & cUIPrimWork::kTextureFlagMode2);
    work->setTextureMode(nullptr, mode2 ? 2 : 0);
    UIQuad quad;
    quad.x = x;
    quad.y = y;
    quad.width = width;
    quad.height = height;
    quad.u0 = u0;
    quad.v0 = v0;
    quad.u1 = u1;
    quad.v1 = v1;
    quad.orientation = orientation;
    if (!work->fillQuad(quad) ||
        !cOtManager::instance().registerDrawWork(cUIPrimWork::kPriority, 0, &Hw::drawOtWork,
                                                 static_cast<Hw::cOtWork*>(work), cUIPrimWork::kTableLayer))
        work->~cUIPrimWork();
}
