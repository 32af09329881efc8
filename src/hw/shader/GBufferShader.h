#pragma once
// The G-buffer material shaders: classes that differ only in which samplers
// and constants of a shared shader pair their create step binds, and with
// which sampler states. Values reach the programs through fixed pixel
// registers written by the shading settings; the constant slots bound here
// only check that a program declares its names.
#include "hw/shader/ModelShader.h"

#include <cstdint>

// How a bound sampler slot is sampled.
enum class GBufferSamplerKind : uint8_t {
    Filtered,        // LINEAR min/mag/mip
    FilteredNoMip,   // LINEAR min/mag, no mip filter
    PointTable,      // POINT min/mag/mip, anisotropy 1
    PointNoMip,      // POINT min/mag, no mip filter, anisotropy 1
};
enum class GBufferAddress : uint8_t {
    Wrap,    // WRAP on U, V and W
    Wrap2D,  // WRAP on U and V, CLAMP on W
    Clamp,   // CLAMP on U, V and W
};

struct GBufferSamplerBind {
    int8_t slot;
    const char* name;  // null: the slot's usual name
    GBufferSamplerKind kind;
    GBufferAddress address;
};

// The samplers a class binds (in binding order) and its constant slots (in
// slot order).
struct GBufferLayout {
    const GBufferSamplerBind* samplers;
    int samplerCount;
    const int8_t* constants;
    int constantCount;
};

// The usual sampler name of a slot (0-10) and the constant name of a slot
// (0-12; null for the slots no class binds).
const char* gbufferSamplerName(int slot);
const char* gbufferConstantName(int slot);
// The packed state of a slot set to `kind` and `address`, from `state`.
uint32_t gbufferSamplerState(uint32_t state, GBufferSamplerKind kind, GBufferAddress address);

// Feature bits of cModelShaderGBufferFeature.
namespace GBufferFeature {
inline constexpr uint32_t kSpecular = 1, kCube = 2, kLightDir = 4, kNormalRate = 8, kColor2 = 16, kOcclusion = 32,
                          kMask = 64, kNormalMap = 128, kHemisphere = 256;
inline constexpr uint32_t kBlendMask = 157;          // "gbufferblend_xxxxx"
inline constexpr uint32_t kScreenNormalMask = 303;   // "gbuffersn_xxcdx"
// The mask of a variant pixel shader ("gbuffer_ABCDE" or "gbufferacc_ABCDE"):
// the hemisphere bit with the bits of its letters. False for a name of
// neither family, a code that is not five letters, or a letter the families
// do not use.
bool maskOfVariant(const char* pixelName, uint32_t* mask);
}  // namespace GBufferFeature

// Shares the parts of two library shaders and binds the layout; false at the
// first missing name (the slots bound before it stay bound).
bool createGBufferLayout(cModelShaderGBuffer& shader, const Hw::cShader* vertexSource,
                         const Hw::cShader* pixelSource, const GBufferLayout& layout);

class cModelShaderGBufferFeature : public cModelShaderGBuffer {
public:
    bool create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource, uint32_t mask);
    uint32_t mask() const { return mask_; }

private:
    uint32_t mask_ = 0;
};

#define QTX_GBUFFER_CLASS(Name)                                                    \
    class Name : public cModelShaderGBuffer {                                      \
    public:                                                                        \
        bool create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource); \
    };
QTX_GBUFFER_CLASS(cModelShaderGBufferEye)
QTX_GBUFFER_CLASS(cModelShaderGBufferDv)
QTX_GBUFFER_CLASS(cModelShaderGBufferDv2)
QTX_GBUFFER_CLASS(cModelShaderGBufferSkin)
QTX_GBUFFER_CLASS(cModelShaderGBufferSkin2)
QTX_GBUFFER_CLASS(cModelShaderGBufferFa)
QTX_GBUFFER_CLASS(cModelShaderGBufferFai)
QTX_GBUFFER_CLASS(cModelShaderGBufferFaa)
QTX_GBUFFER_CLASS(cModelShaderGBufferNormal2Cube)
QTX_GBUFFER_CLASS(cModelShaderGBufferCnsMask)
QTX_GBUFFER_CLASS(cModelShaderGBufferEvCube)
QTX_GBUFFER_CLASS(cModelShaderGBufferEvCubeFa)
QTX_GBUFFER_CLASS(cModelShaderGBufferEvCubeFaa)
#undef QTX_GBUFFER_CLASS

// The layout each class binds (tests and tools read them).
namespace GBufferLayouts {
extern const GBufferLayout kPlain, kEye, kDv, kDv2, kSkin, kSkin2, kFa, kFai, kFaa, kNormal2Cube, kCnsMask, kEvCube,
    kEvCubeFa, kEvCubeFaa;
}

// The static instances. The variant feature instances live with the
// scenery shading settings that select them.
inline constexpr int kGBufferPlainInstances = 3;  // vertex "gbuffer_xbxxx", "gbuffer_xxxxx", "gbuffer_xxxxx_i"
extern cModelShaderGBuffer g_ModelShaderGBuffer[kGBufferPlainInstances];
extern cModelShaderGBufferFeature g_ModelShaderGBufferBlend;         // mask 157
extern cModelShaderGBufferFeature g_ModelShaderGBufferScreenNormal;  // mask 303
extern cModelShaderGBufferFeature g_ModelShaderGBufferScr;           // the "Scr" setting's
extern cModelShaderGBufferFeature g_ModelShaderGBufferScr_I;         // the "Scr_I" setting's
extern cModelShaderGBufferEye g_ModelShaderGBufferEye[2];
extern cModelShaderGBufferDv g_ModelShaderGBufferDv;
extern cModelShaderGBufferDv2 g_ModelShaderGBufferDv2;
extern cModelShaderGBufferSkin g_ModelShaderGBufferSkin;
extern cModelShaderGBufferSkin2 g_ModelShaderGBufferSkin2;
extern cModelShaderGBufferFa g_ModelShaderGBufferFa;
extern cModelShaderGBufferFai g_ModelShaderGBufferFai;
extern cModelShaderGBufferFaa g_ModelShaderGBufferFaa;
extern cModelShaderGBufferNormal2Cube g_ModelShaderGBufferNormal2Cube[2];
extern cModelShaderGBufferCnsMask g_ModelShaderGBufferCnsMask[3];
extern cModelShaderGBufferEvCube g_ModelShaderGBufferEvCube[2];
extern cModelShaderGBufferEvCubeFa g_ModelShaderGBufferEvCubeFa;
extern cModelShaderGBufferEvCubeFaa g_ModelShaderGBufferEvCubeFaa;
