#pragma once
// The scenery shading settings: one per file entry of the shader list, each
// derived from the entry's signature record ("ShaderSign.dat"), which says
// which textures the entry's programs sample, which material parameters they
// read, which vertex streams its meshes carry and which G-buffer material
// shader draws the same material in the deferred pass. The setting turns the
// record into sampler slots, constant registers, a vertex format and option
// words, creates its shader variants (normal, event, rain), prepares the
// per-frame constants of a material and uploads them before each draw.
#include "hw/shader/ShaderSettingRegistry.h"

#include <cstdint>

class cModelShaderGBufferFeature;

// One light of a scene light record.
struct SceneLight {
    bool exists = false;
    float position[4] = {};
    float colour[4] = {};
    float intensity = 0.0f;
    float range = 1.0f;
    float secondRange = 0.0f;
    uint32_t kind = 0;  // bit 0 or bit 1
};

// The scene renderer's per-area lighting record that a draw context points
// to, as far as the scenery settings read it.
struct SceneLightRecord {
    uint8_t colourIndex = 0;        // light colour table
    uint8_t secondColourIndex = 0;  // second colour table
    uint8_t intensityIndex = 0;     // intensity table
    uint8_t secondScalarIndex = 0;  // second scalar table
    float firstIntensity = 1.0f, firstRange = 1.0f;    // option 14
    float secondIntensity = 1.0f, secondRange = 1.0f;  // switch S10
    float secondColourScale[2] = {1.0f, 1.0f};         // option 14, switch S10
    float gbufferIntensity[2] = {1.0f, 1.0f};          // option 14, switch S10
    SceneLight lights[6];
    const uint8_t* eventLightIndex = nullptr;
    uint32_t eventLightWhich = 0;  // which intensity of the event light applies
    uint8_t eventLightIdentity = 0;
    uint32_t environmentIndex = 0;  // 0-7
};

// The texture roles of a scenery setting.
namespace SceneryRole {
inline constexpr int kColour1 = 0, kColour2 = 1, kOcclusion = 2, kEnvironment = 3, kUnassigned = 4, kNormal = 5,
                     kNormal2 = 6, kMask = 7, kWeightMap = 8, kSecondMask = 9, kClamp = 10, kFixed = 11, kCount = 12;
}

// The G-buffer variant tables: 288 feature instances, in the order of their
// variant codes (192 of the "gbuffer_" family, then 96 of "gbufferacc_"),
// even entries rigid and odd ones skinned, and the pass settings that draw
// them. The scene renderer's start-up creates the instances.
namespace GBufferVariants {
inline constexpr int kCount = 288, kAccFirst = 192;
extern cModelShaderGBufferFeature shaders[kCount];
// Pass setting i: pass code 4, format 28 (even) or 34 (odd, skinned),
// drawing shaders[i].
cGBufferPassSetting& pass(int i);
// The pixel and vertex shader names of entry i (false outside the table).
bool pixelName(int i, char (&out)[24]);
bool vertexName(int i, char (&out)[24]);
}  // namespace GBufferVariants

class cShaderSettingScenery : public cShaderSettingModelBase {
public:
    static constexpr uint32_t kRecordSize = 40;
    static constexpr int kReadBytes = 13;
    static constexpr int kMaxSlots = 9;
    static constexpr int kSwitches = 18, kParams = 13, kGroups = 6;
    static constexpr int kStagingMaterial = 16, kStagingDynamic = 16;  // register room of each part
    static constexpr uint32_t kMaterialRegister = 40, kDynamicRegister = 61, kFixedRegister = 76;
    static constexpr int kVariantNormal = 0, kVariantEvent = 1, kVariantRain = 2;

    cShaderSettingScenery();
    ~cShaderSettingScenery() override;

    // Options, variants, slot count, G-buffer pair, positions and switches
    // back to their start values. The roles stay.
    void reset();
    // Derives the setting from a signature record (13 bytes read). False
    // when the rules ask for more than the tables hold (more than nine
    // sampler slots, a material or dynamic part of more than sixteen
    // registers, a G-buffer entry past the tables); the setting then stays
    // refused and creates no shaders.
    bool configure(const uint8_t* record);
    // Marks the setting refused (an entry without a record).
    void refuse() { refused_ = true; }
    bool refused() const { return refused_; }

    // From the library records (each may be null): false when refused, when
    // both the vertex and the pixel record are missing or when the normal
    // variant cannot be made. Only created variants are counted.
    bool createShaders(const Hw::cShader* vertex, const Hw::cShader* pixel, const Hw::cShader* eventPixel,
                       const Hw::cShader* rainPixel);

    uint32_t samplerSlotCount() override { return slotCount_; }
    uint32_t parameterSize() override { return 4 * (slotCount_ + 4 * pixelRegisters_); }
    void prepareDraw(ShaderParamBlock* block, const void* material, const ShaderDrawContext* context) override;
    bool apply(const ShaderDrawContext* context, const float* colour, const ShaderParamBlock* block) override;
    void uploadConstants(const ShaderDrawContext* context, const float* colour, const ShaderParamBlock* block);
    void applyAnisotropy(int32_t level);

    int32_t role(int r) const { return roles_[r]; }
    bool switchOn(int n) const { return switches_[n - 1] != 0; }
    int32_t param(int n) const { return params_[n - 1]; }
    int32_t group(int n) const { return groups_[n - 1]; }
    uint8_t flagByte() const { return flagByte_; }
    int32_t forcedOne() const { return forcedOne_; }
    uint32_t materialRegisters() const { return materialFloats_ / 4; }
    uint32_t dynamicRegisters() const { return dynamicFloats_ / 4; }
    uint32_t pixelRegisterCount() const { return pixelRegisters_; }
    uint32_t variantCount() const { return variantCount_; }
    int chosenVariant() const { return chosen_; }
    int32_t gbufferIndex() const { return gbufferIndex_; }
    uint32_t textureCount() const { return option(27); }
    uint32_t creationWord() const { return creationWord_; }
    uint32_t paletteRegister() const { return paletteRegister_; }
    const uint32_t* blockRegisters() const { return blockRegisters_; }
    const uint32_t* blockSizes() const { return blockSizes_; }
    const ModelSamplerEntry& samplerEntry(int k) const { return samplerStates_[k]; }

private:
    void setSwitch(int n, bool on) { switches_[n - 1] = on ? 1 : 0; }
    int32_t& paramRef(int n) { return params_[n - 1]; }
    void bindGBufferTextures(const ShaderDrawContext* context, const ShaderParamBlock* block);
    void replaceEnvironment(const ShaderDrawContext* context, const ShaderParamBlock* block, cModelShader& variant);
    void gbufferConstants(const ShaderDrawContext* context, const ShaderParamBlock* block, const float* staging,
                          const float* tint);

    int32_t roles_[SceneryRole::kCount];
    uint32_t variantCount_ = 0;
    int chosen_ = 0;
    uint32_t slotCount_ = 1;
    uint32_t listA_[1] = {kListEnd};
    uint32_t listB_[1] = {kListEnd};
    uint32_t listC_[kMaxSlots + 1] = {kListEnd};
    uint32_t blockRegisters_[4] = {};
    uint32_t blockSizes_[4] = {};
    ModelSamplerEntry samplerStates_[kMaxSlots + 1] = {};
    uint32_t creationWord_ = 0, paletteRegister_ = 0, pixelRegisters_ = 0;
    uint32_t materialFloats_ = 0, dynamicFloats_ = 0, fixedFloats_ = 16;
    int8_t groups_[kGroups];
    uint8_t flagByte_ = 0;
    int32_t params_[kParams];
    uint32_t switches_[kSwitches] = {};
    int8_t forcedOne_ = -1;
    int32_t gbufferIndex_ = -1;
    int32_t anisotropy_ = -1;
    bool refused_ = false;
};

// The program-wide anisotropy level: when it changes, every scenery
// setting of the shader list and the cut-out depth-map shaders take it.
void setShaderAnisotropyLevel(int32_t level);
int32_t shaderAnisotropyLevel();
// Forgets the stored level (clean-up), so the next start-up applies it again.
void forgetShaderAnisotropyLevel();
