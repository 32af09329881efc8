#include "hw/device/VertexFormat.h"

#include "hw/device/Device.h"

namespace Hw {

uint32_t usageMaskOf(const VertexElement* elements)
{
    uint32_t mask = 0;
    for (int i = 0; elements && i < 16 && elements[i].stream != platform::kDeclEndStream; ++i) {
        const VertexElement& e = elements[i];
        switch (e.usage) {
        case platform::kUsagePosition: mask |= kUsageMaskPosition; break;
        case platform::kUsageNormal: mask |= kUsageMaskNormal; break;
        case platform::kUsageTangent: mask |= kUsageMaskTangent; break;
        case platform::kUsageBlendWeight: mask |= kUsageMaskBlendWeight; break;
        case platform::kUsageBlendIndices: mask |= kUsageMaskBlendIndices; break;
        case platform::kUsageTexCoord:
            if (e.usageIndex < 8) mask |= kUsageMaskTexCoord0 << e.usageIndex;
            break;
        case platform::kUsageColor: mask |= kUsageMaskColor; break;
        default: break;
        }
    }
    return mask;
}

cVertexFormat::~cVertexFormat() { release(); }

bool cVertexFormat::create(const VertexElement* elements)
{
    release();
    platform::GraphicsBackend* b = Device::backend();
    if (!b || !elements) return false;
    size_t count = 0;
    while (count < 64 && elements[count].stream != platform::kDeclEndStream) ++count;
    if (count == 64) return false;
    const uint32_t declaration = b->createVertexDeclaration(elements, count + 1);
    if (!declaration) return false;
    declaration_ = declaration;
    generation_ = Device::generation();
    usageMask_ = usageMaskOf(elements);
    return true;
}

void cVertexFormat::release()
{
    platform::GraphicsBackend* b = Device::backend();
    if (declaration_ && b && generation_ == Device::generation()) b->destroyVertexDeclaration(declaration_);
    declaration_ = 0;
}

}  // namespace Hw
