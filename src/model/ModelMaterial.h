#pragma once
// The drawing objects a model builds from its model data: one material per
// material record (shading setting, acquired textures, samplers and
// override slots, parameters, render flags) and one mesh per mesh record (a
// named group of materials with colours and visibility).
#include <cstdint>

#include "hw/shader/ShaderSettingRegistry.h"

class cModelData;
class cParts;
struct ModelMaterial;
struct ModelMesh;
namespace Hw {
class cTextureInstance;
struct TextureInfo;
}  // namespace Hw

// A list of textures an override slot can point into (a light set's list,
// a scene list).
struct MaterialTextureList {
    const Hw::cTextureInstance* const* entries = nullptr;
    uint32_t count = 0;
};

class cModelMaterial {
public:
    // Render flags.
    static constexpr uint32_t kSkinned = 0x1;
    static constexpr uint32_t kOption20 = 0x2;
    static constexpr uint32_t kOption4 = 0x4;
    static constexpr uint32_t kUvScroll = 0x8;
    static constexpr uint32_t kParameterRefresh = 0x10;
    static constexpr uint32_t kSamplersChanged = 0x20;
    static constexpr uint32_t kSlicing0 = 0x40;
    static constexpr uint32_t kSlicing1 = 0x80;
    static constexpr uint32_t kNoCulling = 0x1000;
    static constexpr uint32_t kFlag2000 = 0x2000;
    static constexpr uint32_t kFlag4000 = 0x4000;
    static constexpr uint32_t kZTest = 0x8000;
    static constexpr uint32_t kZWrite = 0x10000;
    static constexpr uint32_t kHasDepth = 0x100000;
    static constexpr uint32_t kOption4And10 = 0x200000;
    static constexpr uint32_t kTranslucent = 0x400000;
    static constexpr uint32_t kCastsShadow = 0x800000;

    // Material record flag bits.
    static constexpr uint16_t kRecordNoCulling = 0x1;
    static constexpr uint16_t kRecordFlag2000 = 0x2;
    static constexpr uint16_t kRecordTranslucent = 0x4;
    static constexpr uint16_t kRecordCanCast = 0x8;

    // Cull modes (the device's values).
    static constexpr uint32_t kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3;

    static constexpr uint32_t kTextureKinds = 11;  // 0 to 10
    static constexpr uint32_t kSamplerCount = ShaderParamBlock::kSamplers;
    static constexpr uint32_t kOverrideSlots = 8;
    static constexpr uint32_t kAreaOverrideKind = 12;

    struct Texture {
        uint32_t kind = 0;
        uint32_t id = 0;
        Hw::TextureInfo* record = nullptr;  // acquired (null for negative ids)
    };
    struct Override {
        uint32_t kind = 0;  // 1-12, 0 = free
        const MaterialTextureList* list = nullptr;
        uint32_t value = 0;  // list index, or a texture id without a list
    };
    struct UvScroll {
        float speed[2] = {0.0f, 0.0f};
        float position[2] = {0.0f, 0.0f};
        float phase[2] = {0.0f, 0.0f};
        float time = 0.0f;
    };

    cModelMaterial() = default;
    ~cModelMaterial() { release(); }
    cModelMaterial(const cModelMaterial&) = delete;
    cModelMaterial& operator=(const cModelMaterial&) = delete;

    // Sets the material up from record `index` of `data`; false when the
    // record has no shading setting, names a sampler kind above 10 or a
    // texture outside the model's table, or an allocation fails (what was
    // acquired is given back).
    bool setup(const cModelData& data, uint32_t index);
    // Gives every acquired texture back and frees the parameter vectors.
    void release();

    // Rebinds the samplers when they changed (or always with `full`): the
    // textures on the samplers their kinds map to, the override slots over
    // them, the environment entry last. `modelSet` is the model's own
    // texture set for ids the global id table cannot resolve.
    void bindSamplers(bool full = false);
    // The override-slot rule: an existing slot of the kind is updated
    // (samplers marked changed only when list or value differ), else the
    // first free slot is taken (samplers marked changed), else nothing.
    // Always true.
    bool setOverride(uint32_t kind, const MaterialTextureList* list, uint32_t index);
    bool setOverrideId(uint32_t kind, uint32_t textureId) { return setOverride(kind, nullptr, textureId); }
    void clearOverride(uint32_t kind);
    void setEnvironmentEntry(int32_t entry);
    // A new shading setting: the options, the pass settings and the
    // parameters again. A material that had a depth pass keeps a fixed
    // replacement depth pass from then on.
    void changeSetting(cShaderSetting* newSetting);
    // Advances the UV scroll by the frame's time step.
    void updateUvScroll(float t);
    // The per-frame refresh before drawing: the draw copies, the UV
    // scroll, the samplers when changed, and for flag 0x10 the parameter
    // vector and the setting's parameter update with the draw context.
    void prepare(float timeStep, bool modelFlag10, const ShaderDrawContext* context = nullptr);

    bool hasOption(uint32_t n) const;

    cShaderSetting* setting = nullptr;
    const ModelMaterial* record = nullptr;
    uint32_t index = 0;
    const void* parameters = nullptr;
    const void* parameters2 = nullptr;
    Texture* textures = nullptr;
    uint32_t textureCount = 0;
    // The block the shading setting reads: the samplers (one texture per
    // sampler of the setting), the diffuse and alpha textures, the flags.
    ShaderParamBlock block;
    int8_t kindToSampler[kTextureKinds] = {};
    int32_t environmentSampler = -1;
    int32_t areaMap = -1;
    int32_t environmentEntry = -1;
    Override overrides[kOverrideSlots] = {};
    float parameterFloat1 = 0.0f;
    float parameterFloat2 = 0.0f;
    float parameterVector[4] = {};
    float (*parameterVectors)[4] = nullptr;
    uint32_t parameterVectorCount = 0;
    UvScroll uv;
    cShaderSetting* depthPass = nullptr;
    cShaderSetting* shadowPass = nullptr;
    cShaderSetting* velocityPass = nullptr;
    bool fixedDepthReplacement = false;
    uint32_t blendMode = 0;
    uint32_t specialPass = 0;
    int32_t sortOffset = 0;
    float sortBias = 0.0f;
    uint32_t cullMode = kCullCounterClockwise;
    float drawRate = 1.0f;
    uint32_t category = 0;
    // Taken at each preparation for the draw callbacks.
    float preparedDrawRate = 1.0f;
    uint32_t preparedCullMode = kCullCounterClockwise;
    uint32_t preparedFlags = 0;
    uint32_t renderFlags = 0;
    // The shader-parameter area the shading settings read.
    float uvAnimation[8] = {};
    float state[32] = {};
    uint32_t stateVectors[4][4] = {};
    uint32_t statePair[2] = {};
    // What a Wtr setting hands the material: word 3 of its record and a value.
    uint32_t waterWord = 0;
    float waterValue = 0.0f;

private:
    void applyOptions();
    void choosePassSettings();
};

class cMeshBase {
public:
    virtual ~cMeshBase() = default;
};

class cMesh : public cMeshBase {
public:
    // Mesh flag bits.
    static constexpr uint32_t kHasMaterials = 0x1;
    static constexpr uint32_t kTranslucent = 0x2;
    static constexpr uint32_t kVisible = 0x4;
    static constexpr uint32_t kFixedTint = 0x8;
    static constexpr uint32_t kAlwaysTranslucent = 0x10;
    static constexpr uint32_t kFixedTintEntry = 14;
    static constexpr float kHiddenLimit = 0.01f;

    cMesh() = default;
    ~cMesh() override { delete[] materials; }
    cMesh(const cMesh&) = delete;
    cMesh& operator=(const cMesh&) = delete;

    // The material pointers of mesh record `mesh` into `all` (count
    // entries); false when a material index lies outside them.
    bool setup(const ModelMesh* mesh, cModelMaterial* all, uint32_t count);
    // Working colour and tint, packed, and the visibility bits, from the
    // model's draw rate and its tint entry (twelve floats, colour at 8-11;
    // null: none).
    void updateColour(float modelDrawRate, const float* tintEntry);
    const char* name() const;

    // R<<24 | G<<16 | B<<8 | A, each channel the float x 255 truncated.
    static uint32_t pack(const float c[4]);

    float baseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float baseTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The mesh's own scale (x, y, z; w 1.0), set by the placement record.
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    cModelMaterial** materials = nullptr;
    uint32_t materialCount = 0;
    uint32_t flags = 0;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const ModelMesh* record = nullptr;
    cParts* carryingPart = nullptr;
    uint32_t packedColour = 0xFFFFFFFFu;
    uint32_t packedTint = 0xFFFFFFFFu;
};

// The category of an object id that the materials draw with.
uint32_t materialCategoryOfObjId(uint32_t objectId);

class cModelBase;

// The settings manager's model-walking forms. applyVfxSetting gives the Vfx
// variant of the parameter record (flag: the model's skinning) to every
// material; false without a setting or a model. applyWtrSetting does the
// same with the Wtr variant, also handing each material word 3 of the
// record and the value; the first material whose current shader name does
// not begin with "Wt" (either case of the W) ends the walk with false.
bool applyVfxSetting(cModelBase* model, const void* record);
bool applyWtrSetting(cModelBase* model, const void* record, float value);
// The walks with the setting already chosen.
bool applySettingToMaterials(cModelBase* model, cShaderSetting* setting);
bool applyWaterSettingToMaterials(cModelBase* model, cShaderSetting* setting, uint32_t word3, float value);
// The single-material form: changes the material only when its shader name
// begins that way, and tells whether it did.
bool applyWaterSettingToMaterial(cModelMaterial& material, cShaderSetting* setting, uint32_t word3, float value);
