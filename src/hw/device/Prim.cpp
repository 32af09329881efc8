#include "hw/device/Prim.h"

#include "hw/device/DeviceState.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/RenderState.h"
#include "hw/device/ShaderPreset.h"
#include "hw/device/Texture.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace Hw {

namespace {

constexpr uint32_t kCullCw = 2;
constexpr uint32_t kCmpGreater = 5;

bool allocStream(PrimHeapPair* pair, cVertexBuffer& record, uint32_t stride, uint32_t count)
{
    return pair->currentVertex && pair->currentVertex->alloc(&record, stride, count);
}

// Positions into a stream of float3 (or float4 with the corner index i mod 3).
bool copyPositions(cVertexBuffer& record, const float* source, uint32_t count, bool vec4, bool corner)
{
    const uint32_t stride = corner ? 16 : 12;
    if (!source || record.stride() != stride || record.count() != count) return false;
    if (!vec4 && !corner) return record.write(source, 12, count);
    auto* out = static_cast<float*>(record.lock());
    if (!out && count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(out + size_t(i) * (stride / 4), source + size_t(i) * (vec4 ? 4 : 3), 12);
        if (corner) out[size_t(i) * 4 + 3] = float(i % 3);
    }
    return true;
}

// Makes a primitive of kind P in the pair's current set: its streams (and
// indices) allocated and, unless `fill` is off, filled from the sources.
template <class P>
P* make(PrimHeapPair* pair, const float* positions, bool vec4, const void* second, uint32_t count,
        const uint16_t* indices, uint32_t indexCount, bool fill)
{
    if (!pair || !pair->currentPrim) return nullptr;
    void* memory = LinearBuffer::alloc(pair->currentPrim, sizeof(P), 32);
    if (!memory) return nullptr;
    P* p = new (memory) P;  // every member has its initialiser: no zeroing pass first
    constexpr bool corner = std::is_same_v<P, cPrimFV>;
    // The streams back to back, taken at once.
    if constexpr (requires { p->texCoords; }) {
        cVertexBuffer* streams[2] = {&p->positions, &p->texCoords};
        const uint32_t strides[2] = {corner ? 16u : 12u, 8};
        if (!pair->currentVertex || !pair->currentVertex->alloc(streams, strides, 2, count)) return nullptr;
    } else if constexpr (requires { p->colours; }) {
        cVertexBuffer* streams[2] = {&p->positions, &p->colours};
        const uint32_t strides[2] = {corner ? 16u : 12u, 4};
        if (!pair->currentVertex || !pair->currentVertex->alloc(streams, strides, 2, count)) return nullptr;
    } else {
        if (!allocStream(pair, p->positions, corner ? 16 : 12, count)) return nullptr;
    }
    if constexpr (requires { p->indices; }) {
        if (!pair->currentIndex || !pair->currentIndex->alloc(&p->indices, indexCount)) return nullptr;
    }
    if (!fill) return p;
    if (!copyPositions(p->positions, positions, count, vec4, corner)) return nullptr;
    if constexpr (requires { p->texCoords; }) {
        if (!p->texCoords.write(second, 8, count)) return nullptr;
    }
    if constexpr (requires { p->colours; }) {
        if (!p->colours.write(second, 4, count)) return nullptr;
    }
    if constexpr (requires { p->indices; }) {
        if (!p->indices.write(indices, 2, indexCount)) return nullptr;
    }
    return p;
}

uint32_t halfColour(uint32_t argb) { return (argb & 0xFF000000u) | ((argb >> 1) & 0x007F7F7Fu); }

void blendByFlags(uint32_t flags)
{
    setAlphaBlendEnable(1);
    if (flags & kPrimFlagOpaque)
        setBlendFunc(kBlendOne, kBlendZero, kBlendOpAdd);
    else
        setBlendFunc(kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd);
}

// The depth-write and cull rules of the flags; `restore` puts back what they
// changed.
struct FlagStates {
    uint32_t zEnable, zWrite, cull, flags;
    explicit FlagStates(uint32_t f) : flags(f)
    {
        const RenderStateCache& c = getRenderStateCache();
        zEnable = c.zEnable, zWrite = c.zWriteEnable, cull = c.cullMode;
    }
    void apply() const
    {
        if (flags & kPrimFlagNoZWrite)
            setZWriteEnable(0);
        else if (flags & kPrimFlagZWrite)
            setZWriteEnable(1);
        if (flags & kPrimFlagNoCull)
            setCullMode(kCullNone);
        else if (flags & kPrimFlagCullCw)
            setCullMode(kCullCw);
    }
    void restore(bool zTest) const
    {
        if (zTest) setZEnable(zEnable);
        if (flags & (kPrimFlagNoZWrite | kPrimFlagZWrite)) setZWriteEnable(zWrite);
        if (flags & (kPrimFlagNoCull | kPrimFlagCullCw)) setCullMode(cull);
    }
};

// Streams 0 and 1 with the textured format.
void texturedStreams(cPrimBase& p, cVertexBuffer& texCoords)
{
    setVertexFormat(&g_VertexFormatPT);
    setStreamSource(0, &p.positions);
    setStreamSource(1, &texCoords);
}

// The YUV kinds: blending and the alpha test (put back after the draw).
template <class Preset>
void drawYuv(cPrimBase& p, cVertexBuffer& texCoords, const cTexture* const* planes, uint32_t type,
             uint32_t colour, uint32_t flags, Preset& preset)
{
    preset.setColour(colour);
    preset.setWorld(p.world);
    preset.setTextures(planes);
    const RenderStateCache& c = getRenderStateCache();
    const uint32_t alphaTest = c.alphaTestEnable, alphaFunc = c.alphaFunc;
    const uint8_t alphaRef = c.alphaRef;
    setAlphaBlendEnable(1);
    if (c.separateAlphaBlendEnable) setSeparateAlphaBlendEnable(0);
    if (flags & kPrimFlagOpaque) {
        setBlendFunc(kBlendOne, kBlendZero, kBlendOpAdd);
    } else {
        setAlphaFunc(kCmpGreater, 1);
        setAlphaTestEnable(1);
        setBlendFunc(kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd);
    }
    setShader(&preset);
    texturedStreams(p, texCoords);
    drawPrimitiveAuto(type);
    setAlphaFunc(alphaFunc, alphaRef);
    setAlphaTestEnable(alphaTest);
}

}  // namespace

// ---- Creation ----

cPrimF* cPrimF::createEmpty(PrimHeapPair* pair, uint32_t n) { return make<cPrimF>(pair, nullptr, false, nullptr, n, nullptr, 0, false); }
cPrimF* cPrimF::create(PrimHeapPair* pair, const float* pos, uint32_t n) { return make<cPrimF>(pair, pos, false, nullptr, n, nullptr, 0, true); }
cPrimF* cPrimF::createFromVec4(PrimHeapPair* pair, const float* pos, uint32_t n) { return make<cPrimF>(pair, pos, true, nullptr, n, nullptr, 0, true); }

cPrimFV* cPrimFV::createEmpty(PrimHeapPair* pair, uint32_t n) { return make<cPrimFV>(pair, nullptr, false, nullptr, n, nullptr, 0, false); }
cPrimFV* cPrimFV::create(PrimHeapPair* pair, const float* pos, uint32_t n) { return make<cPrimFV>(pair, pos, false, nullptr, n, nullptr, 0, true); }
cPrimFV* cPrimFV::createFromVec4(PrimHeapPair* pair, const float* pos, uint32_t n) { return make<cPrimFV>(pair, pos, true, nullptr, n, nullptr, 0, true); }

cPrimIF* cPrimIF::createEmpty(PrimHeapPair* pair, uint32_t n, uint32_t ni) { return make<cPrimIF>(pair, nullptr, false, nullptr, n, nullptr, ni, false); }
cPrimIF* cPrimIF::create(PrimHeapPair* pair, const float* pos, uint32_t n, const uint16_t* idx, uint32_t ni) { return make<cPrimIF>(pair, pos, false, nullptr, n, idx, ni, true); }
cPrimIF* cPrimIF::createFromVec4(PrimHeapPair* pair, const float* pos, uint32_t n, const uint16_t* idx, uint32_t ni) { return make<cPrimIF>(pair, pos, true, nullptr, n, idx, ni, true); }

cPrimIFT* cPrimIFT::createEmpty(PrimHeapPair* pair, uint32_t n, uint32_t ni) { return make<cPrimIFT>(pair, nullptr, false, nullptr, n, nullptr, ni, false); }
cPrimIFT* cPrimIFT::create(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n, const uint16_t* idx, uint32_t ni) { return make<cPrimIFT>(pair, pos, false, uv, n, idx, ni, true); }
cPrimIFT* cPrimIFT::createFromVec4(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n, const uint16_t* idx, uint32_t ni) { return make<cPrimIFT>(pair, pos, true, uv, n, idx, ni, true); }

cPrimG* cPrimG::createEmpty(PrimHeapPair* pair, uint32_t n) { return make<cPrimG>(pair, nullptr, false, nullptr, n, nullptr, 0, false); }
cPrimG* cPrimG::create(PrimHeapPair* pair, const float* pos, const uint8_t* col, uint32_t n) { return make<cPrimG>(pair, pos, false, col, n, nullptr, 0, true); }
cPrimG* cPrimG::createFromVec4(PrimHeapPair* pair, const float* pos, const uint8_t* col, uint32_t n) { return make<cPrimG>(pair, pos, true, col, n, nullptr, 0, true); }

cPrimFT* cPrimFT::createEmpty(PrimHeapPair* pair, uint32_t n) { return make<cPrimFT>(pair, nullptr, false, nullptr, n, nullptr, 0, false); }
cPrimFT* cPrimFT::create(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n) { return make<cPrimFT>(pair, pos, false, uv, n, nullptr, 0, true); }
cPrimFT* cPrimFT::createFromVec4(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n) { return make<cPrimFT>(pair, pos, true, uv, n, nullptr, 0, true); }

cPrimFTyuv* cPrimFTyuv::createEmpty(PrimHeapPair* pair, uint32_t n) { return make<cPrimFTyuv>(pair, nullptr, false, nullptr, n, nullptr, 0, false); }
cPrimFTyuv* cPrimFTyuv::create(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n) { return make<cPrimFTyuv>(pair, pos, false, uv, n, nullptr, 0, true); }
cPrimFTyuv* cPrimFTyuv::createFromVec4(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n) { return make<cPrimFTyuv>(pair, pos, true, uv, n, nullptr, 0, true); }

cPrimFTyuva* cPrimFTyuva::createEmpty(PrimHeapPair* pair, uint32_t n) { return make<cPrimFTyuva>(pair, nullptr, false, nullptr, n, nullptr, 0, false); }
cPrimFTyuva* cPrimFTyuva::create(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n) { return make<cPrimFTyuva>(pair, pos, false, uv, n, nullptr, 0, true); }
cPrimFTyuva* cPrimFTyuva::createFromVec4(PrimHeapPair* pair, const float* pos, const float* uv, uint32_t n) { return make<cPrimFTyuva>(pair, pos, true, uv, n, nullptr, 0, true); }

// ---- Drawing ----

namespace {

// One pass of the PF preset (or of `shader`) over stream 0, indexed when
// `indices` is given.
void positionPass(cPrimBase& p, uint32_t type, uint32_t colour, cShaderPreset& shader, cIndexBuffer* indices)
{
    g_ShaderPF.setColour(colour);
    g_ShaderPF.setWorld(p.world);
    setShader(&shader);
    setVertexFormat(&g_VertexFormatP);
    setStreamSource(0, &p.positions);
    if (indices) {
        setIndices(indices);
        drawIndexedAuto(type);
    } else {
        drawPrimitiveAuto(type);
    }
}

}  // namespace

void cPrimF::draw(_OT_INFO*)
{
    const FlagStates states(flags);
    blendByFlags(flags);
    if (flags & kPrimFlagPrePass) {
        setAlphaBlendEnable(1);
        setBlendFunc(kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd);
        setZEnable(0);
        positionPass(*this, type, halfColour(colour), g_ShaderPF, nullptr);
    }
    states.apply();
    const bool zOff = flags & (kPrimFlagPrePass | kPrimFlagOpaque);
    if (zOff) setZEnable(0);
    positionPass(*this, type, colour, (flags & kPrimFlagRotated) ? g_ShaderRotPF : g_ShaderPF, nullptr);
    states.restore(zOff);
}

void cPrimIF::draw(_OT_INFO*)
{
    const FlagStates states(flags);
    blendByFlags(flags);
    if (flags & kPrimFlagPrePass) {
        setZEnable(0);
        positionPass(*this, type, halfColour(colour), g_ShaderPF, &indices);
        setZEnable(states.zEnable);
    }
    states.apply();
    positionPass(*this, type, colour, g_ShaderPF, &indices);
    states.restore(false);
}

void cPrimG::draw(_OT_INFO*)
{
    const FlagStates states(flags);
    blendByFlags(flags);
    auto pass = [&](uint32_t argb) {
        g_ShaderPG.setColour(argb);
        g_ShaderPG.setWorld(world);
        setShader(&g_ShaderPG);
        setVertexFormat(&g_VertexFormatPG);
        setStreamSource(0, &positions);
        setStreamSource(1, &colours);
        drawPrimitiveAuto(type);
    };
    if (flags & kPrimFlagPrePass) {
        setZEnable(0);
        pass(halfColour(colour));
        setZEnable(states.zEnable);
    }
    states.apply();
    pass(colour);
    states.restore(false);
}

void cPrimFV::draw(_OT_INFO*)
{
    g_ShaderPFV.setColour(colour);
    g_ShaderPFV.setOutlineColour(outlineColour);
    g_ShaderPFV.setWorld(world);
    setAlphaBlendEnable(1);
    setBlendFunc(kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd);
    setShader(&g_ShaderPFV);
    setVertexFormat(&g_VertexFormatPV);
    setStreamSource(0, &positions);
    drawPrimitiveAuto(type);
}

namespace {

// The textured kinds: colour, world and texture through the PFT preset's
// handles, the alpha preset under flag 0x80.
void texturedDraw(cPrimBase& p, cVertexBuffer& texCoords, const cTextureInstance* texture, uint32_t type,
                  uint32_t colour, uint32_t flags, cIndexBuffer* indices)
{
    g_ShaderPFT.setColour(colour);
    g_ShaderPFT.setWorld(p.world);
    g_ShaderPFT.setTexture(texture);
    blendByFlags(flags);
    setShader((flags & kPrimFlagAlphaShader) ? &g_ShaderPFTAlpha : &g_ShaderPFT);
    texturedStreams(p, texCoords);
    if (indices) {
        setIndices(indices);
        drawIndexedAuto(type);
    } else {
        drawPrimitiveAuto(type);
    }
}

}  // namespace

void cPrimFT::draw(_OT_INFO*) { texturedDraw(*this, texCoords, texture, type, colour, flags, nullptr); }
void cPrimIFT::draw(_OT_INFO*) { texturedDraw(*this, texCoords, texture, type, colour, flags, &indices); }

void cPrimFTyuv::draw(_OT_INFO*) { drawYuv(*this, texCoords, planes, type, colour, flags, g_ShaderPFTyuv); }
void cPrimFTyuva::draw(_OT_INFO*) { drawYuv(*this, texCoords, planes, type, colour, flags, g_ShaderPFTyuva); }

void quadStrip(float x, float y, float width, float height, float u0, float v0, float u1, float v1,
               uint32_t orientation, float positions[12], float texCoords[8])
{
    const float l = x, t = y, r = x + width, b = y + height;
    const float corners[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
    for (int i = 0; i < 4; ++i) {
        positions[i * 3] = corners[i][0];
        positions[i * 3 + 1] = corners[i][1];
        positions[i * 3 + 2] = 0.0f;
    }
    const float upright[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    const float turned[8] = {u0, v1, u0, v0, u1, v1, u1, v0};
    std::memcpy(texCoords, orientation == 1 ? turned : upright, sizeof(upright));
}

}  // namespace Hw
