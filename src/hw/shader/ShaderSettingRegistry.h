#pragma once
// Shading settings and the shader list: the 1500-entry table through which
// a mesh's shader name leads to the setting that draws it; the static model
// and pass settings; the manager of the scenery settings with its special
// index tables; the lookups by name and index.
#include "hw/shader/ModelShader.h"
#include "system/math/Types.h"
#include "system/thread/CriticalSection.h"

#include <cstddef>
#include <cstdint>

namespace Hw {
class cHeap;
class cShader;
class cTexture;
class cTextureInstance;
}  // namespace Hw
struct SceneLightRecord;

// The per-draw record of the model drawing, as far as the settings read it
// (its light set-up is filled by the model drawing).
struct ShaderDrawContext {
    const SceneLightRecord* lightRecord = nullptr;
    Hw::cVec4 vectors[9] = {};
    uint32_t words[4] = {};
    // The value the velocity-map settings with light write to pixel 186.
    float velocityValue = 0.0f;
    // The record of the renderer's table that the scenery settings read.
    uint32_t tableIndex = 0;
};

// What the scenery settings read and advance of a material besides its
// parameter data: the animation time and scroll of the colour animation,
// the UV offsets, and the values of the water materials.
struct SceneryMaterialState {
    float animationTime = 0.0f;
    float scrollSpeed[2] = {};
    float position[2] = {};
    float phase[2] = {};
    float further[2] = {};
    // Water materials: P1, P2, P3, P5, P4, the register after P4 and P11 with
    // the two after it, in this order; the 36-float block and four floats.
    float waterParams[9][4] = {};
    float waterBlock[36] = {};
    float waterExtra[4] = {};
};

// The per-material parameter block that `apply` receives as its draw unit:
// the constant staging area (registers of four floats), the textures the
// settings bind and the words they test. The material code owns it.
struct ShaderParamBlock {
    static constexpr int kStagingRegisters = 53;
    static constexpr int kSamplers = 16;
    float staging[kStagingRegisters][4] = {};
    float referenceValue = 0.0f;
    const void* parameterData = nullptr;
    const Hw::cTextureInstance* samplers[kSamplers] = {};
    const Hw::cTextureInstance* diffuse = nullptr;       // the diffuse texture entry
    const Hw::cTextureInstance* alphaTexture = nullptr;  // cut-out passes
    uint32_t kind = 0;
    uint32_t renderFlags = 0;
    // Water draws: the flag, the second water word and the vertex data of
    // block 0.
    uint32_t waterFlag = 0;
    uint32_t waterSecondWord = 0;
    const float* vertexData = nullptr;
    SceneryMaterialState scenery;

    // Float i of the staging area (0-207).
    float stagingFloat(int i) const { return staging[i / 4][i % 4]; }
};

// The shading setting of one pass of a mesh: its vertex format, the shader
// that draws it and the per-draw values it feeds that shader. Options 1-29
// are read by number: 1 skinned, 2 pass code, 29 vertex-format index.
class cShaderSetting {
public:
    static constexpr int kOptions = 29;
    static constexpr uint32_t kPassGBuffer = 4, kPassStencil = 6, kPassModel = 7;

    cShaderSetting() = default;
    virtual ~cShaderSetting();
    cShaderSetting(const cShaderSetting&) = delete;
    cShaderSetting& operator=(const cShaderSetting&) = delete;

    // Slot 1: true; the model settings, the depth-map pass settings and the
    // G-buffer pass settings without option 20 answer false.
    virtual bool checkDraw(uint32_t a, uint32_t b);
    // Slot 2: stores the vertex-format index and flags.
    virtual bool initialize() { return true; }
    // Slot 3.
    virtual bool checkPass(uint32_t, uint32_t) { return true; }
    // Slot 4.
    virtual void release() {}
    // Slot 5.
    virtual bool isValid() { return true; }
    // Slot 6: the sampler slot count of the scenery settings (1 here).
    virtual uint32_t samplerSlotCount() { return 1; }
    // Slot 7: the parameter size of the scenery settings (0 here).
    virtual uint32_t parameterSize() { return 0; }
    // Slot 8: the per-draw preparation.
    virtual void prepareDraw(ShaderParamBlock*, const void*, const ShaderDrawContext*) {}
    // Slot 9: makes the vertex format, the shader and the per-draw values
    // current for one draw. `colour` is four floats; `unit` may be null.
    virtual bool apply(const ShaderDrawContext* context, const float* colour, const ShaderParamBlock* unit) = 0;

    // Option n (1-29); 0 outside.
    uint32_t option(int n) const { return n >= 1 && n <= kOptions ? options_[n - 1] : 0; }
    void setOption(int n, uint32_t value)
    {
        if (n >= 1 && n <= kOptions) options_[n - 1] = value;
    }
    bool skinned() const { return options_[0] != 0; }
    uint32_t passCode() const { return options_[1]; }
    uint32_t vertexFormatIndex() const { return options_[28]; }
    // The name the shader list gives the setting ("" for the static ones).
    virtual const char* shaderName() const { return ""; }

    // Fills the shader list from an image of "shadersetting.bxm" of `size`
    // bytes: the built-ins, then one entry per child of the root (each
    // entry starts empty, its fields cut to their size). An image
    // the binary-XML reader refuses leaves the built-ins only (false).
    // Reading stops at the list's capacity with a log line.
    static bool readScrShaderList(const void* image, uint32_t size);

protected:
    // Makes the vertex format of option 29 current; false when the table
    // has none.
    bool setVertexFormat() const;
    // Stores format, pass code and skinned flag.
    void setFormat(uint32_t format, uint32_t passCode, bool skinned);

private:
    uint32_t options_[kOptions] = {};
};

// The base of the model and scenery settings.
class cShaderSettingModelBase : public cShaderSetting {
public:
    static constexpr int kModelShaders = 5;
    cShaderSettingModelBase();
    ~cShaderSettingModelBase() override;
    bool checkDraw(uint32_t, uint32_t) override { return false; }
    // Slot 10: a second per-draw step.
    virtual void prepareDrawSecond(ShaderParamBlock*, const void*, const ShaderDrawContext*) {}
    // Slot 11.
    virtual int32_t signatureIndex() const { return -1; }

    const char* shaderName() const override { return name_; }
    // Cut to 15 characters.
    void setShaderName(const char* name);

    cModelShaderGBuffer* gbufferShader() const { return gbufferShader_; }
    cShaderSetting* gbufferPassSetting() const { return gbufferPass_; }
    void setGBufferPass(cModelShaderGBuffer* shader, cShaderSetting* pass)
    {
        gbufferShader_ = shader;
        gbufferPass_ = pass;
    }
    cModelShader& modelShader(int k) { return shaders_[k]; }
    int32_t word(int k) const { return words_[k]; }
    void setWord(int k, int32_t value) { words_[k] = value; }

private:
    int32_t words_[12];
    cModelShader shaders_[kModelShaders];
    uint32_t zero_ = 0;
    char name_[16] = {};
    cModelShaderGBuffer* gbufferShader_ = nullptr;
    cShaderSetting* gbufferPass_ = nullptr;
};

// The static model settings.
class cShaderSettingScr : public cShaderSettingModelBase {
public:
    bool initialize() override;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingScr_I : public cShaderSettingModelBase {
public:
    bool initialize() override;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingObj : public cShaderSettingModelBase {
public:
    bool initialize() override;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingObjEvent : public cShaderSettingObj {
public:
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingObj2 : public cShaderSettingObj {
public:
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingObjVelocity : public cShaderSettingModelBase {
public:
    bool initialize() override;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingScrEvent : public cShaderSettingScr {
public:
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingScrVelocity : public cShaderSettingScr {
public:
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
class cShaderSettingScr_IEvent : public cShaderSettingScr_I {
public:
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};

extern cShaderSettingScr g_ShaderSettingScr;
extern cShaderSettingScr_I g_ShaderSettingScr_I;
extern cShaderSettingObj g_ShaderSettingObj;
extern cShaderSettingObjEvent g_ShaderSettingObjEvent;
extern cShaderSettingObj2 g_ShaderSettingObj2;
extern cShaderSettingObjVelocity g_ShaderSettingObjVelocity;
extern cShaderSettingScrEvent g_ShaderSettingScrEvent;
extern cShaderSettingScrVelocity g_ShaderSettingScrVelocity;
extern cShaderSettingScr_IEvent g_ShaderSettingScr_IEvent;

// The scattering constants of g_ShaderSettingObj2 from the eight sky
// vectors: vertex 184-187, pixel 183 and 185-189.
struct ScatteringConstants {
    float vertex[4][4];
    float pixel183[4];
    float pixel[5][4];  // 185-189
};
void computeScatteringConstants(const Hw::cVec4 sky[8], ScatteringConstants* out);

// A pass setting: one vertex format and one shader that `apply` makes
// current, with the group's further work.
class cPassShaderSetting : public cShaderSetting {
public:
    cPassShaderSetting(uint32_t format, Hw::cShader* shader) : format_(format), shader_(shader) {}
    bool initialize() override;
    Hw::cShader* shader() const { return shader_; }
    void setShader(Hw::cShader* shader) { shader_ = shader; }
    uint32_t format() const { return format_; }

protected:
    // Format and shader current; false when either is missing.
    bool makeCurrent() const;

private:
    uint32_t format_;
    Hw::cShader* shader_;
};

// G-buffer material pass: the setting's material shader, or with the scene
// renderer's event-cube mode one of the three event-cube shaders and
// additive blending. Pass code 4; skinned for formats 13, 14 and 34.
class cGBufferPassSetting : public cPassShaderSetting {
public:
    cGBufferPassSetting(uint32_t format, Hw::cShader* shader, bool option20 = false)
        : cPassShaderSetting(format, shader), option20_(option20) {}
    bool initialize() override;
    bool checkDraw(uint32_t, uint32_t) override { return option20_; }
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;

private:
    bool option20_;
};

// Depth map: format, shader, alpha test off. The effect form also writes
// vertex 190, 191 and pixel 185.
class cDepthMapSetting : public cPassShaderSetting {
public:
    cDepthMapSetting(uint32_t format, Hw::cShader* shader, bool effect = false)
        : cPassShaderSetting(format, shader), effect_(effect) {}
    bool checkDraw(uint32_t, uint32_t) override { return false; }
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;

private:
    bool effect_;
};

// Alpha-tested depth map over a cut-out shader: (x, y, 0, 0) of staging
// register 51 to "g_uvOffset", the alpha texture on "g_Sampler0" with the
// anisotropy level; optionally pixel 185 first.
class cCutoutDepthMapSetting : public cPassShaderSetting {
public:
    cCutoutDepthMapSetting(uint32_t format, Hw::cShader* shader, bool writesPixel185 = false)
        : cPassShaderSetting(format, shader), pixel185_(writesPixel185) {}
    bool checkDraw(uint32_t, uint32_t) override { return false; }
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;

private:
    bool pixel185_;
};

// Shadow caster: format, shader, alpha test off. Pass code 4.
class cShadowCasterSetting : public cPassShaderSetting {
public:
    using cPassShaderSetting::cPassShaderSetting;
    bool initialize() override;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};

// Alpha-tested shadow caster: (v, v, 0, 0), the alpha texture point-sampled,
// alpha test off, pixel 186 = (0.8, 0, 0, 0) (in event mode the renderer's
// value).
class cCutoutShadowCasterSetting : public cShadowCasterSetting {
public:
    using cShadowCasterSetting::cShadowCasterSetting;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};

// Velocity map: format and shader.
class cVelocityMapSetting : public cPassShaderSetting {
public:
    using cPassShaderSetting::cPassShaderSetting;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
// With light: pixel 184 the colour, 185 by the block's kind, 186.x the
// draw context's value.
class cVelocityLightSetting : public cVelocityMapSetting {
public:
    using cVelocityMapSetting::cVelocityMapSetting;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};
// With texture: the alpha texture on the first sampler, pixel 184 =
// (0, 0, v, 0), blending off, depth write and test on.
class cVelocityTextureSetting : public cVelocityMapSetting {
public:
    cVelocityTextureSetting(uint32_t format, Hw::cShader* shader, float value)
        : cVelocityMapSetting(format, shader), value_(value) {}
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;

private:
    float value_;
};

// Model pass without texture: format and one of the six no-texture shaders.
class cNoTextureSetting : public cPassShaderSetting {
public:
    using cPassShaderSetting::cPassShaderSetting;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;
};

// Model depth: the shader only; no vertex format is made current.
class cModelDepthSetting : public cPassShaderSetting {
public:
    cModelDepthSetting(uint32_t format, Hw::cShader* shader, bool skinned)
        : cPassShaderSetting(format, shader), skinned_(skinned) {}
    bool initialize() override;
    bool apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit) override;

private:
    bool skinned_;
};

// The stencil volume setting (format 35, pass code 6): its `apply` does
// nothing; the stencil drawing calls its four steps.
class cStencilVolumeSetting : public cShaderSetting {
public:
    bool initialize() override;
    bool apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*) override { return true; }
    // 1: the format current, the flag from the event mode, stencil cleared.
    bool begin();
    // 2: the mask states and the stencil-mask shader (only with the flag).
    bool mask();
    // 3: the draw states and the light-volume shader of kind and flags.
    bool draw();
    // 4: stencil off.
    bool end();
    // The light-volume instance (0-9) that step 3 makes current.
    int lightVolumeIndex() const;

    bool stencil = false;
    int32_t kind = 0;
    bool specular = false, fullQuality = false, simple = false;
    bool blend = false;
};

// The pass settings, by group, in the order of their vertex formats.
namespace PassSettings {
inline constexpr int kGBuffer = 11, kDepthMap = 9, kCutoutDepthMap = 6, kShadowCaster = 8, kCutoutShadowCaster = 4,
                     kVelocityMap = 4, kVelocityLight = 2, kVelocityTexture = 2, kNoTexture = 4, kModelDepth = 2;
extern cGBufferPassSetting gbuffer[kGBuffer];
// The G-buffer passes of the "Scr", "Scr_I" and "Obj" settings.
extern cGBufferPassSetting gbufferScr, gbufferScr_I, gbufferObj;
extern cDepthMapSetting depthMap[kDepthMap];
extern cCutoutDepthMapSetting cutoutDepthMap[kCutoutDepthMap];
extern cShadowCasterSetting shadowCaster[kShadowCaster];
extern cCutoutShadowCasterSetting cutoutShadowCaster[kCutoutShadowCaster];
extern cVelocityMapSetting velocityMap[kVelocityMap];
extern cVelocityLightSetting velocityLight[kVelocityLight];
extern cVelocityTextureSetting velocityTexture[kVelocityTexture];
extern cNoTextureSetting noTexture[kNoTexture];
extern cModelDepthSetting modelDepth[kModelDepth];  // skinned, rigid
// The "ModelShaderZMapEff" setting.
cDepthMapSetting& zmapEff();
// Runs every pass setting's initialize.
void initializeAll();
}  // namespace PassSettings
extern cStencilVolumeSetting g_ShaderSettingStencilVolume;

// The setting manager: the scenery settings in creation order (at most
// 2500) and the special index tables.
class cShaderSettingManager {
public:
    static constexpr uint32_t kCapacity = 2500;
    static constexpr int kVfxPrefixes = 4, kVfxVariants = 128, kWtrPrefixes = 10, kWtrVariants = 144;
    // A table slot that no setting's name reached.
    static constexpr int32_t kNoSetting = -1;

    cShaderSettingManager();
    ~cShaderSettingManager();

    // One scenery setting per file entry of the shader list (list count - 3)
    // from the signature records of `image` (`size` bytes, 40 per record),
    // allocated from `heap` (the system allocator when null) and appended.
    // An entry without a record, or whose record the rules refuse, gets a
    // setting that creates no shaders, so the attach step gives it its
    // fallback. Stops at a failed allocation (logged). Returns the number
    // created.
    uint32_t createScenerySettings(const void* image, size_t size, Hw::cHeap* heap);
    // Appends; false (logged) once the array holds kCapacity settings.
    bool addSetting(cShaderSettingModelBase* setting);
    uint32_t count() const { return count_; }
    // Null when k is at or past the count.
    cShaderSettingModelBase* getSetting(uint32_t k) const;
    void buildSpecialIndexTables();
    // Destroys every setting and empties the array.
    void destroyAll();
    // Forgets the settings without destroying them (their owner does).
    void clear();
    // Setting number of a table slot, kNoSetting when unreached.
    int32_t vfxIndex(int prefix, int variant) const { return vfx_[prefix][variant]; }
    int32_t wtrIndex(int prefix, int variant) const { return wtr_[prefix][variant]; }
    // The variant and prefix a parameter record chooses.
    static void vfxSlot(const uint32_t* record, int* prefix, int* variant);
    static void wtrSlot(const uint32_t* record, int* prefix, int* variant);
    // The setting of the slot the record chooses: number k with the flag
    // set, else k - 1; null for an unreached slot or before the first.
    cShaderSettingModelBase* findVfxSetting(const uint32_t* record, bool flag) const;
    cShaderSettingModelBase* findWtrSetting(const uint32_t* record, bool flag) const;

private:
    cShaderSettingModelBase* pick(int32_t k, bool flag) const;

    mutable Hw::cCriticalSection lock_;
    uint32_t count_ = 0;
    cShaderSettingModelBase* settings_[kCapacity] = {};
    int32_t vfx_[kVfxPrefixes][kVfxVariants];
    int32_t wtr_[kWtrPrefixes][kWtrVariants];
};
extern cShaderSettingManager g_ShaderSettingManager;

// The special-shader name tables: 4 Vfx prefixes, 512 Vfx names, 10 Wtr
// prefixes, 1440 Wtr names (1966 in all). Full name i of a prefix p is at
// variant-major position i * prefixes + p.
namespace SpecialShaderNames {
inline constexpr int kCount = 1966;
const char* vfxPrefix(int p);
const char* wtrPrefix(int p);
const char* vfxName(int prefix, int variant);
const char* wtrName(int prefix, int variant);
// All 1966 in table order.
const char* name(int i);
}  // namespace SpecialShaderNames

// One entry; the name fields are zero-terminated within their size.
struct ShaderListEntry {
    cShaderSetting* setting = nullptr;  // null ends the list
    char shader_name[16] = {};
    char shader_vso[32] = {};
    char shader_pso[32] = {};
    char use_vsoname[16] = {};
    char use_psoname[16] = {};
    char shader_pso_ev[32] = {};
    char use_psoname_ev[16] = {};
    char rain_shader[24] = {};
};
inline constexpr uint32_t kShaderListCapacity = 1500;
inline constexpr uint32_t kShaderListBuiltins = 3;
// Entries from the file: the capacity less the built-ins and the end marker.
inline constexpr uint32_t kShaderListFileEntries = kShaderListCapacity - kShaderListBuiltins - 1;

// The table (kShaderListCapacity entries) and the count of entries in use.
ShaderListEntry* shaderList();
uint32_t shaderListCount();
// Back to the three built-ins.
void resetShaderList();

// The index of the first shader-list entry whose name equals `name` without
// regard to case; when none does, 1 when the name's ninth character is 'B'
// or 'b', else 0. An empty name matches the end marker (no setting).
uint16_t findShaderSettingIndex(const char* name);
// The entry's setting (null past the list or at the end marker).
cShaderSetting* getShaderSetting(uint32_t index);
// The first entry's setting whose name matches; g_ShaderSettingObj when none.
cShaderSetting* findShaderSetting(const char* name);
// The entry's name has 'B' as eighth character / has a twelfth character.
bool isObjShaderName(uint32_t index);
bool hasLongShaderName(uint32_t index);
cShaderSetting* getScrShaderSetting();
// The name of the entry holding `setting`, or null.
const char* findShaderNameOfSetting(const cShaderSetting* setting);
// `release` on every entry's setting up to the first without one.
void releaseShaderSettings();
// The attach step: entries 0-2 initialize their settings; every later entry
// takes its scenery setting from `factory` (k - 3, the entry) when it gives
// one, else its fallback. Returns the number of entries that fell back.
using ScenerySettingFactory = cShaderSetting* (*)(uint32_t k, const ShaderListEntry& entry);
uint32_t attachShaderSettings(ScenerySettingFactory factory = nullptr);
// The fallback of a name: "Obj" with 'B' eighth, "Scr_I" when longer than
// eleven characters, else "Scr".
cShaderSetting* fallbackShaderSetting(const char* name);
