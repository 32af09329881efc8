// The vertex-input table shared by the backends and the shaders.
#include "platform/gfx.h"

namespace platform {

int vertexInputLocation(uint32_t usage, uint32_t usageIndex)
{
    for (const VertexInputLocation& in : kVertexInputs)
        if (in.usage == usage && in.usageIndex == usageIndex) return in.location;
    return -1;
}

std::string vertexInputInclude()
{
    std::string out = "// Vertex input locations: (usage, index) -> location.\n";
    for (const VertexInputLocation& in : kVertexInputs)
        out += "#define QTX_IN_" + std::string(in.name) + " " + std::to_string(in.location) + "\n";
    return out;
}

bool vertexDeclarationValid(const VertexElement* elements, size_t count)
{
    if (!elements && count) return false;
    uint32_t used = 0;
    size_t n = 0;
    for (; n < count && elements[n].stream != kDeclEndStream; ++n) {
        const VertexElement& e = elements[n];
        if (e.stream >= kMaxStreams) return false;
        switch (e.type) {
        case kDeclFloat1: case kDeclFloat2: case kDeclFloat3: case kDeclFloat4: case kDeclColor:
        case kDeclUbyte4: case kDeclUbyte4N: case kDeclFloat16x2: case kDeclFloat16x4: break;
        default: return false;
        }
        const int location = vertexInputLocation(e.usage, e.usageIndex);
        if (location < 0 || (used & (1u << location))) return false;
        used |= 1u << location;
    }
    return n > 0;
}

}  // namespace platform
