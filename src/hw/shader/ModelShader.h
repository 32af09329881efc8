#pragma once
// The shader objects that draw model and scenery meshes outside the
// per-material G-buffer shaders: the lit pass of rigid and skinned meshes,
// the velocity, depth and event passes, and a general model shader whose
// registers come as lists. Each looks its constants and samplers up by name
// once, when it is created, and offers typed setters; a setter aimed at a
// handle that was not found writes nothing. Also the shader package they are
// loaded from and the uploads of skinning matrices.
#include "hw/device/Shader.h"
#include "system/file/FilePackage.h"
#include "system/math/Types.h"

#include <cstdint>

namespace Hw {
class cTexture;
class cTextureInstance;
}  // namespace Hw

// The package the model shader files are looked up in (the scene renderer
// copies its own shader package here at start-up).
extern Hw::cFilePackage g_ModelShaderPackage;

// The name a model shader file is looked up under: lower case unless it
// holds ".fx". False (out empty) for a null name or one of 128 characters or
// more, which no lookup finds.
bool modelShaderLookupName(const char* name, char (&out)[128]);
// The file of the package as shader code (data null when it has none).
Hw::ShaderCode findModelShaderCode(const char* name);

// The constant handle and sampler handle of a constructed or released
// shader.
inline constexpr Hw::ShaderConstantHandle kResetConstant{-1, 0xFFFFFFFFu, 0xFFFFFFFFu};
inline constexpr Hw::SamplerHandle kResetSampler{-1, 0xFFFFFFFFu, Hw::kDefaultSamplerState};

// Packed sampler-state fields (see Hw::SamplerHandle).
namespace ModelSamplerState {
inline constexpr uint32_t kMinShift = 0, kMipShift = 4, kMagShift = 8, kAddressUShift = 12, kAddressVShift = 16,
                          kAddressWShift = 20, kAnisotropyShift = 24;
inline constexpr uint32_t kFilterMask = 0xF, kAnisotropyMask = 0x1F;
inline uint32_t field(uint32_t state, uint32_t shift, uint32_t mask = kFilterMask) { return (state >> shift) & mask; }
inline uint32_t withField(uint32_t state, uint32_t shift, uint32_t value, uint32_t mask = kFilterMask)
{
    return (state & ~(mask << shift)) | ((value & mask) << shift);
}
// Minification and magnification LINEAR, or ANISOTROPIC when the anisotropy
// field is not 1; mip filter LINEAR; the rest kept.
uint32_t filtered(uint32_t state);
}  // namespace ModelSamplerState

// One entry of a sampler-state table: filters and addressing in Direct3D
// numbers. A table ends at an entry whose minFilter is 0xFFFFFFFF.
struct ModelSamplerEntry {
    uint32_t minFilter, magFilter, mipFilter, addressU, addressV, maxAnisotropy;
};
inline constexpr uint32_t kListEnd = 0xFFFFFFFFu;
// The packed state an entry gives a handle whose state is `state`.
uint32_t applySamplerEntry(uint32_t state, const ModelSamplerEntry& entry);

// Texture entries of two sources: the first when it is there, else the
// second.
struct TextureEntryChoice {
    const Hw::cTextureInstance* first = nullptr;
    const Hw::cTextureInstance* second = nullptr;
};

// A model shader with its registers given as lists ended by kListEnd (at
// most 256 entries each): list A the matrix registers, list B kept for the
// caller, list C the sampler registers; block registers and sizes (four
// each: blocks 0 and 2 vertex, 1 and 3 pixel); the skinning-palette
// register.
class cModelShader : public Hw::cShader {
public:
    static constexpr int kSamplers = 16;
    struct Tables {
        const uint32_t* listA = nullptr;
        const uint32_t* listB = nullptr;
        const uint32_t* listC = nullptr;
        const uint32_t* blockRegisters = nullptr;
        const uint32_t* blockSizes = nullptr;
        const ModelSamplerEntry* samplers = nullptr;
        uint32_t word = 0;
        uint32_t paletteRegister = 0;
    };

    cModelShader();
    ~cModelShader() override;

    // Both files from the shader package; false when either is missing or
    // the pair cannot be made (nothing else changes then).
    bool create(const char* vertexName, const char* pixelName, const Tables& tables);
    // Shares the parts of two existing shaders instead of loading files.
    bool createShared(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource, const Tables& tables);

    // Texture k of the set (by index) on sampler handle k, k below n; false
    // for n = 0 or at the first failed bind.
    bool setTextures(const Hw::cTexture* set, const uint32_t* indices, uint32_t n) const;
    // The same with the index at `position` replaced by `textureId` when the
    // id is not 0.
    bool setTextures(const Hw::cTexture* set, const uint32_t* indices, uint32_t n, uint32_t position,
                     uint32_t textureId) const;
    bool setTextures(const TextureEntryChoice* choices, uint32_t n) const;
    // The non-null entries only; the result of the last bind.
    bool bindTextureEntries(const Hw::cTextureInstance* const* entries, uint32_t n) const;
    // On the sampler handle whose number is list C[k].
    bool setTextureByRegister(uint32_t k, const Hw::cTexture* set, uint32_t index) const;
    bool setTextureByRegister(uint32_t k, const Hw::cTextureInstance* entry) const;
    // Matrix i at vertex registers A[i] (four each), n of 1 to 6.
    bool setMatrices(const Hw::cMatrix* matrices, uint32_t n) const;
    // Block b (0-3) of block-size[b] registers at block-register[b].
    bool setConstantBlock(uint32_t b, const float* data) const;
    // n matrices as three registers each (their columns) at the palette
    // register; more than 24, or past the register file, is refused.
    bool setSkinningPalette(const Hw::cMatrix* matrices, uint32_t n) const;
    void release() override;

    const Hw::SamplerHandle& sampler(int k) const { return samplers_[k]; }
    Hw::SamplerHandle& samplerHandle(int k) { return samplers_[k]; }
    uint32_t listACount() const { return countA_; }
    uint32_t listBCount() const { return countB_; }
    uint32_t listCCount() const { return countC_; }
    const uint32_t* listB() const { return listB_; }
    uint32_t word() const { return word_; }
    uint32_t paletteRegister() const { return paletteRegister_; }

private:
    void store(const Tables& tables);
    const Hw::SamplerHandle* handleOfRegister(uint32_t k) const;

    Hw::SamplerHandle samplers_[kSamplers];
    const uint32_t* listA_ = nullptr;
    uint32_t countA_ = 0;
    const uint32_t* listB_ = nullptr;
    uint32_t countB_ = 0;
    const uint32_t* listC_ = nullptr;
    uint32_t countC_ = 0;
    const uint32_t* blockRegisters_ = nullptr;
    const uint32_t* blockSizes_ = nullptr;
    uint32_t word_ = 0;
    uint32_t paletteRegister_ = 0;
};

// The base of the G-buffer shaders: eleven sampler slots and thirteen
// constant slots, bound by the material classes' create steps.
class cModelShaderGBuffer : public Hw::cShader {
public:
    static constexpr int kSamplerSlots = 11;
    static constexpr int kConstantSlots = 13;

    cModelShaderGBuffer() { resetHandles(); }
    ~cModelShaderGBuffer() override;
    // Shares the vertex part of one library shader and the pixel part of
    // another, then binds the plain material's names: samplers 0 and 2,
    // constants 1, 2, 4, 5, 6 and 9. False at the first missing name.
    bool create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource);
    // Clears the device's current shader, resets the handles and releases
    // the parts.
    void release() override;

    // A texture on sampler slot `slot` (0-10), by set and index or by entry;
    // the slot's sampler state is kept.
    bool setSlotTexture(int slot, const Hw::cTexture* set, uint32_t index) const;
    bool setSlotEntry(int slot, const Hw::cTextureInstance* entry) const;
    // Slots 6 and 7: entry `index` of an array of `count` entries, or no
    // texture for an index outside it.
    bool setSlotArrayEntry(int slot, const Hw::cTextureInstance* const* entries, int32_t count, int32_t index) const;

    Hw::SamplerHandle& samplerSlot(int slot) { return samplers_[slot]; }
    const Hw::SamplerHandle& samplerSlot(int slot) const { return samplers_[slot]; }
    Hw::ShaderConstantHandle& constantSlot(int slot) { return constants_[slot]; }
    const Hw::ShaderConstantHandle& constantSlot(int slot) const { return constants_[slot]; }

protected:
    void resetHandles();

private:
    Hw::SamplerHandle samplers_[kSamplerSlots];
    Hw::ShaderConstantHandle constants_[kConstantSlots];
};

// The lit pass of rigid meshes.
class cModelShaderFixed : public cModelShaderGBuffer {
public:
    ~cModelShaderFixed() override;
    // "g_WorldViewProj", "g_MatrialColor", sampler "g_Sampler0" required;
    // "g_SetTangent", "g_SetNormal", "g_SetColor" optional.
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;
    bool setTexture(const Hw::cTexture* set, uint32_t index);
    bool setTextureEntry(const Hw::cTextureInstance* entry);
    bool setTangentEnable(bool on) const;
    bool setNormalEnable(bool on) const;
    bool setColorEnable(bool on) const;
    bool setMaterialColor(uint32_t argb) const;
    bool setMaterialColor(const float colour[4]) const;
    // false: WRAP, WRAP, CLAMP; true: WRAP, CLAMP, CLAMP.
    void setAddressMode(bool clampV);

    const Hw::ShaderConstantHandle& worldViewProj() const { return worldViewProj_; }
    const Hw::ShaderConstantHandle& materialColor() const { return materialColor_; }
    const Hw::SamplerHandle& sampler0() const { return sampler0_; }
    const Hw::ShaderConstantHandle& tangentEnable() const { return setTangent_; }

private:
    Hw::ShaderConstantHandle worldViewProj_ = kResetConstant;
    Hw::ShaderConstantHandle materialColor_ = kResetConstant;
    Hw::SamplerHandle sampler0_ = kResetSampler;
    Hw::ShaderConstantHandle setTangent_ = kResetConstant;
    Hw::ShaderConstantHandle setNormal_ = kResetConstant;
    Hw::ShaderConstantHandle setColor_ = kResetConstant;
};

// The lit pass of skinned meshes (bones through setBonePalette).
class cModelShaderWeight : public cModelShaderGBuffer {
public:
    ~cModelShaderWeight() override;
    // "g_WorldArray", "g_MatrialColor", sampler "g_Sampler0" required;
    // "g_SetTangent", "g_SetNormal", "g_SetColor" optional.
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;
    bool setTexture(const Hw::cTexture* set, uint32_t index);
    bool setTextureEntry(const Hw::cTextureInstance* entry);
    bool setTangentEnable(bool on) const;
    bool setNormalEnable(bool on) const;
    bool setColorEnable(bool on) const;
    bool setMaterialColor(uint32_t argb) const;
    bool setMaterialColor(const float colour[4]) const;

    const Hw::ShaderConstantHandle& worldArray() const { return worldArray_; }
    const Hw::SamplerHandle& sampler0() const { return sampler0_; }

private:
    Hw::ShaderConstantHandle setTangent_ = kResetConstant;
    Hw::ShaderConstantHandle setNormal_ = kResetConstant;
    Hw::ShaderConstantHandle setColor_ = kResetConstant;
    Hw::ShaderConstantHandle worldArray_ = kResetConstant;
    Hw::ShaderConstantHandle materialColor_ = kResetConstant;
    Hw::SamplerHandle sampler0_ = kResetSampler;
    Hw::SamplerHandle sampler1_ = kResetSampler;  // bound by no create step
};

class cModelShaderVelocityFixed : public cModelShaderGBuffer {
public:
    ~cModelShaderVelocityFixed() override;
    // The pair must be made; sampler "g_Sampler0" is optional.
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;
    bool setTexture(const Hw::cTexture* set, uint32_t index);

private:
    Hw::SamplerHandle sampler0_ = kResetSampler;
};

class cModelShaderVelocityWeight : public cModelShaderGBuffer {
public:
    ~cModelShaderVelocityWeight() override;
    // Samplers "g_Sampler0" and "g_Sampler1" optional.
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;
    bool setTexture(const Hw::cTexture* set, uint32_t index);
    bool setTextureEntry(const Hw::cTextureInstance* entry);
    // Index 0 of the set on "g_Sampler1", no mip filter.
    bool setSecondTexture(const Hw::cTexture* set);
    const Hw::SamplerHandle& sampler1() const { return sampler1_; }

private:
    Hw::SamplerHandle sampler0_ = kResetSampler;
    Hw::SamplerHandle sampler1_ = kResetSampler;
};

class cModelShaderFixed_I : public cModelShaderGBuffer {
public:
    ~cModelShaderFixed_I() override;
    // "g_MatrialColor" and sampler "g_Sampler0" required.
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;
    bool setTexture(const Hw::cTexture* set, uint32_t index);
    bool setTextureEntry(const Hw::cTextureInstance* entry);
    bool setMaterialColor(const float colour[4]) const;

private:
    Hw::SamplerHandle sampler0_ = kResetSampler;
    Hw::ShaderConstantHandle materialColor_ = kResetConstant;
};

// Depth passes: one matrix constant, required ("g_WorldViewProj" /
// "g_WorldArray").
class cModelShaderDepthBase : public Hw::cShader {
public:
    ~cModelShaderDepthBase() override;
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;

protected:
    explicit cModelShaderDepthBase(const char* constantName) : constantName_(constantName) {}
    const Hw::ShaderConstantHandle& matrixHandle() const { return matrix_; }

private:
    const char* constantName_;
    Hw::ShaderConstantHandle matrix_ = kResetConstant;
};

class cModelShaderFixedDepth : public cModelShaderDepthBase {
public:
    cModelShaderFixedDepth() : cModelShaderDepthBase("g_WorldViewProj") {}
    const Hw::ShaderConstantHandle& worldViewProj() const { return matrixHandle(); }
};

class cModelShaderWeightDepth : public cModelShaderDepthBase {
public:
    cModelShaderWeightDepth() : cModelShaderDepthBase("g_WorldArray") {}
    const Hw::ShaderConstantHandle& worldArray() const { return matrixHandle(); }
};

// Event passes: parts shared from shaders of the library.
class cModelShaderEventWeight : public Hw::cShader {
public:
    ~cModelShaderEventWeight() override;
    bool createShared(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource);

private:
    Hw::ShaderConstantHandle unused_ = kResetConstant;
};
class cModelShaderEventFixed : public Hw::cShader {
public:
    bool createShared(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource);
};
class cModelShaderEventFixed_I : public cModelShaderEventFixed {};

// Bone matrices of three float4 rows (12 floats each) at vertex registers
// 40 (up to 24 of them, registers 40-111) and 112; false for a null pointer
// or more than 24; nothing is sent when the registers hold them already.
inline constexpr uint32_t kBonePaletteRegister = 40;
inline constexpr uint32_t kSecondBonePaletteRegister = 112;
inline constexpr uint32_t kMaxPaletteBones = 24;
bool setBonePalette(const float* matrices, uint32_t n);
bool setSecondBonePalette(const float* matrices, uint32_t n);

// The static instances.
extern cModelShaderFixed g_ModelShaderFixed;
extern cModelShaderEventFixed g_ModelShaderEventFixed;
extern cModelShaderVelocityFixed g_ModelShaderVelocityFixed;
extern cModelShaderFixed_I g_ModelShaderFixed_I;
extern cModelShaderEventFixed_I g_ModelShaderEventFixed_I;
extern cModelShaderFixedDepth g_ModelShaderFixedDepth;
extern cModelShaderWeight g_ModelShaderWeight;
extern cModelShaderWeight g_ModelShaderWeight2;
extern cModelShaderEventWeight g_ModelShaderEventWeight;
extern cModelShaderVelocityWeight g_ModelShaderVelocityWeight;
extern cModelShaderWeightDepth g_ModelShaderWeightDepth;
