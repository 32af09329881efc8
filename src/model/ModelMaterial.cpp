// Materials and meshes: set-up from the model data's converted records,
// texture acquisition and release, samplers and override slots, UV scroll,
// the per-frame refresh and the mesh colours.
#include "model/ModelMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "hw/device/TextureIdTable.h"
#include "hw/device/TextureInfoManager.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/SceneModelSystem.h"

namespace {

constexpr uint32_t kAreaMapIds[4] = {0x3619f83eu, 0x1d418ce6u, 0x750d0069u, 0x5e5574b1u};

// Override kinds 1-12 and the texture kinds they address (-1: none).
constexpr int8_t kOverrideTextureKind[13] = {-1, 0, 1, -1, -1, 2, 3, 4, 5, 7, 8, 6, 4};

uint32_t readU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool isNegativeId(uint32_t id) { return (id & 0x80000000u) != 0; }

// The entry an id stands for: negative ids through the global id table,
// the rest through the texture id registry.
const Hw::cTextureInstance* resolveId(uint32_t id)
{
    if (isNegativeId(id)) {
        const Hw::cTexture* set = nullptr;
        uint32_t index = 0;
        if (!Hw::g_TextureIdTable.resolve(set, id, index) || set == nullptr) return nullptr;
        return set->getEntry(index);
    }
    if (!Hw::TextureInfoManager::isInitialized()) return nullptr;
    return Hw::TextureInfoManager::resolve(id);
}

// The sampler a texture kind binds to, and the environment sampler. The
// scenery settings carry no sampler maps of their own yet: kind k binds
// sampler k, and no setting has an environment sampler.
int32_t samplerOfKind(const cShaderSetting* setting, uint32_t kind)
{
    return setting != nullptr && kind < cModelMaterial::kTextureKinds ? int32_t(kind) : -1;
}
int32_t environmentSamplerOf(const cShaderSetting*) { return -1; }

uint32_t eventMode()
{
    const ModelHooks& hooks = modelHooks();
    return hooks.eventModeQuery ? hooks.eventModeQuery() : 1;
}

}  // namespace

// ---- materials ---------------------------------------------------------------------

bool cModelMaterial::hasOption(uint32_t n) const { return setting != nullptr && setting->option(int(n)) != 0; }

void cModelMaterial::release()
{
    for (uint32_t t = 0; textures != nullptr && t < textureCount; ++t)
        if (textures[t].record != nullptr) Hw::TextureInfoManager::releaseReference(textures[t].record);
    delete[] textures;
    textures = nullptr;
    textureCount = 0;
    delete[] parameterVectors;
    parameterVectors = nullptr;
    parameterVectorCount = 0;
}

bool cModelMaterial::setup(const cModelData& data, uint32_t i)
{
    release();
    this->~cModelMaterial();
    new (this) cModelMaterial;
    if (data.materials == nullptr || i >= data.materialCount) return false;
    const ModelMaterial& rec = data.materials[i];
    setting = getShaderSetting(rec.settingIndex);
    if (setting == nullptr) return false;

    // Textures: every id acquired from the registry (negative ids resolve
    // through the global id table when bound, so nothing is acquired).
    if (rec.textureCount < 0 || (rec.textureCount > 0 && rec.textures == nullptr)) return false;
    if (rec.textureCount > 0) {
        textures = new (std::nothrow) Texture[uint32_t(rec.textureCount)];
        if (textures == nullptr) return false;
    }
    for (int32_t t = 0; t < rec.textureCount; ++t) {
        const uint8_t* pair = rec.textures + size_t(t) * 8;
        const uint32_t kind = readU32(pair), texture = readU32(pair + 4);
        if (kind >= kTextureKinds || texture >= data.textureCount) {
            release();
            return false;
        }
        Texture& tex = textures[textureCount++];
        tex.kind = kind;
        tex.id = data.getTextureId(int32_t(texture));
        if (!isNegativeId(tex.id) && Hw::TextureInfoManager::isInitialized())
            tex.record = Hw::TextureInfoManager::acquire(tex.id);
        if (kind == 4)
            for (int a = 0; a < 4; ++a)
                if (tex.id == kAreaMapIds[a]) areaMap = a;
    }
    parameterVectorCount = setting->parameterSize();
    if (parameterVectorCount > 0) {
        parameterVectors = new (std::nothrow) float[parameterVectorCount][4]();
        if (parameterVectors == nullptr) {
            release();
            return false;
        }
    }
    record = &rec;
    index = i;
    block.parameterData = rec.parameters;
    parameters = rec.parameters;
    parameters2 = rec.parameters2;
    if (rec.settingIndex >= 3) renderFlags |= kParameterRefresh;
    if (data.isSkinned()) renderFlags |= kSkinned;
    if (rec.flags & kRecordFlag2000) renderFlags |= kFlag2000;
    if (rec.flags & kRecordNoCulling) renderFlags |= kNoCulling;
    renderFlags |= kZTest;
    cullMode = (renderFlags & kNoCulling) ? kCullNone : kCullCounterClockwise;
    applyOptions();
    choosePassSettings();
    bindSamplers(true);
    renderFlags |= kSamplersChanged;
    return true;
}

void cModelMaterial::applyOptions()
{
    renderFlags &= ~(kOption20 | kOption4 | kUvScroll | kZWrite | kOption4And10 | kTranslucent | kCastsShadow);
    const bool o4 = hasOption(4), o10 = hasOption(10), o21 = hasOption(21);
    if (hasOption(20)) renderFlags |= kOption20;
    if (o4) renderFlags |= kOption4;
    if (hasOption(17)) renderFlags |= kUvScroll;
    if (!o21) renderFlags |= kZWrite;
    if (o4 && o10) renderFlags |= kOption4And10;
    if (o21 || (record && (record->flags & kRecordTranslucent))) renderFlags |= kTranslucent;
    if (record && (record->flags & kRecordCanCast) && (!o4 || o10)) renderFlags |= kCastsShadow;
    // The sampler map of the setting.
    for (uint32_t k = 0; k < kTextureKinds; ++k) kindToSampler[k] = int8_t(samplerOfKind(setting, k));
    environmentSampler = environmentSamplerOf(setting);
}

// The pass settings of a material. Skinned materials take the forms of the
// skinned formats (W, NVW, W1), rigid ones those of the rigid formats (S,
// NV, NV1); option 4 (alpha-tested runs) takes the cut-out forms, option 13
// the vertex-colour formats, option 11 the instanced formats; a special
// pass draws depth with the plain model depth shaders. The velocity pass
// is one of the two velocity model settings.
void cModelMaterial::choosePassSettings()
{
    namespace ps = PassSettings;
    const bool skinned = (renderFlags & kSkinned) != 0;
    const bool o4 = hasOption(4), o10 = hasOption(10), o11 = hasOption(11), o13 = hasOption(13),
               o24 = hasOption(24);
    const int s = skinned ? 0 : 1;
    if (hasOption(16) || (o4 && !o24 && eventMode() != 3)) {
        shadowPass = nullptr;
    } else if (o4) {
        shadowPass = &ps::cutoutShadowCaster[o13 ? 2 + s : s];
    } else {
        static const int kShadow[3][2] = {{0, 1}, {2, 3}, {4, 7}};  // plain, NV, instanced
        shadowPass = &ps::shadowCaster[kShadow[o13 ? 1 : o11 ? 2 : 0][s]];
    }
    velocityPass = (!o10 || (o4 && !o24))
                       ? nullptr
                       : skinned ? static_cast<cShaderSetting*>(&g_ShaderSettingObjVelocity) : &g_ShaderSettingScrVelocity;
    if (fixedDepthReplacement) {
        depthPass = &ps::zmapEff();
    } else if (!o10) {
        depthPass = nullptr;
    } else if (specialPass != 0) {
        depthPass = &ps::modelDepth[s];
    } else if (o4) {
        static const int kCutout[3][2] = {{0, 1}, {3, 4}, {5, 2}};  // plain, NV, instanced
        depthPass = &ps::cutoutDepthMap[kCutout[o13 ? 1 : o11 ? 2 : 0][s]];
    } else {
        static const int kDepth[3][2] = {{0, 1}, {3, 4}, {6, 8}};  // plain, NV, instanced
        depthPass = &ps::depthMap[kDepth[o13 ? 1 : o11 ? 2 : 0][s]];
    }
    renderFlags = depthPass != nullptr ? renderFlags | kHasDepth : renderFlags & ~kHasDepth;
}

void cModelMaterial::changeSetting(cShaderSetting* newSetting)
{
    if (newSetting == nullptr) return;
    if (renderFlags & kHasDepth) fixedDepthReplacement = true;
    setting = newSetting;
    applyOptions();
    choosePassSettings();
    delete[] parameterVectors;
    parameterVectors = nullptr;
    parameterVectorCount = setting->parameterSize();
    if (parameterVectorCount > 0) {
        parameterVectors = new (std::nothrow) float[parameterVectorCount][4]();
        if (parameterVectors == nullptr) parameterVectorCount = 0;
    }
    renderFlags |= kSamplersChanged;
}

void cModelMaterial::bindSamplers(bool full)
{
    if (!full && !(renderFlags & kSamplersChanged)) return;
    const Hw::cTextureInstance** samplers = block.samplers;
    std::fill(samplers, samplers + kSamplerCount, nullptr);
    auto samplerOf = [&](int32_t kind) -> int32_t {
        if (kind < 0 || uint32_t(kind) >= kTextureKinds) return -1;
        const int32_t s = kindToSampler[kind];
        return s >= 0 && uint32_t(s) < kSamplerCount ? s : -1;
    };
    for (uint32_t t = 0; t < textureCount; ++t) {
        const int32_t s = samplerOf(int32_t(textures[t].kind));
        if (s >= 0) samplers[s] = resolveId(textures[t].id);
    }
    for (const Override& o : overrides) {
        if (o.kind == 0 || o.kind > 12) continue;
        const int32_t s = samplerOf(kOverrideTextureKind[o.kind]);
        if (s < 0) continue;
        if (o.list != nullptr) {
            if (o.value < o.list->count && o.list->entries != nullptr) samplers[s] = o.list->entries[o.value];
        } else {
            samplers[s] = resolveId(o.value);
        }
    }
    if (environmentEntry >= 0 && environmentSampler >= 0 && uint32_t(environmentSampler) < kSamplerCount) {
        const ModelHooks& hooks = modelHooks();
        if (const Hw::cTextureInstance* env = hooks.environmentTexture ? hooks.environmentTexture(environmentEntry)
                                                                       : nullptr)
            samplers[environmentSampler] = env;
    }
    // The diffuse texture's sampler gives the diffuse and alpha entries.
    const int32_t diffuse = samplerOf(0);
    block.diffuse = block.alphaTexture = diffuse >= 0 ? samplers[diffuse] : nullptr;
    renderFlags &= ~kSamplersChanged;
}

bool cModelMaterial::setOverride(uint32_t kind, const MaterialTextureList* list, uint32_t value)
{
    for (Override& o : overrides)
        if (o.kind == kind) {
            if (o.list != list || o.value != value) renderFlags |= kSamplersChanged;
            o.list = list;
            o.value = value;
            return true;
        }
    for (Override& o : overrides)
        if (o.kind == 0) {
            o = {kind, list, value};
            renderFlags |= kSamplersChanged;
            return true;
        }
    return true;
}

void cModelMaterial::clearOverride(uint32_t kind)
{
    for (Override& o : overrides)
        if (o.kind == kind && kind != 0) {
            o = {};
            renderFlags |= kSamplersChanged;
        }
}

void cModelMaterial::setEnvironmentEntry(int32_t entry)
{
    environmentEntry = entry;
    blendMode = 1;
    renderFlags |= kSamplersChanged;
}

void cModelMaterial::updateUvScroll(float t)
{
    uv.time += t;
    for (int k = 0; k < 2; ++k) {
        const float v = uv.speed[k];
        if (v == 0.0f) continue;
        uv.position[k] += t;
        uv.phase[k] = std::fabs(uv.position[k]) / (30.0f * v);
        const float period = std::fabs(30.0f * v);
        if (uv.position[k] > period) uv.position[k] -= period;
    }
}

void cModelMaterial::prepare(float timeStep, bool modelFlag10, const ShaderDrawContext* context)
{
    preparedDrawRate = drawRate;
    preparedCullMode = cullMode;
    preparedFlags = renderFlags;
    if (renderFlags & kUvScroll) updateUvScroll(timeStep);
    bindSamplers();
    if (renderFlags & kParameterRefresh) {
        parameterVector[0] = parameterFloat1;
        parameterVector[1] = parameterFloat2;
        parameterVector[2] = 0.0f;
        parameterVector[3] = 0.0f;
        if (modelFlag10) {
            parameterVector[0] = parameterFloat1 * ModelParts::sharedSceneScale() * 2.0f;
            std::swap(parameterVector[1], parameterVector[2]);
        }
        block.renderFlags = renderFlags;
        if (setting != nullptr) setting->prepareDraw(&block, this, context);
    }
}

// ---- meshes ------------------------------------------------------------------------

bool cMesh::setup(const ModelMesh* mesh, cModelMaterial* all, uint32_t count)
{
    delete[] materials;
    materials = nullptr;
    materialCount = 0;
    record = mesh;
    flags = 0;
    std::fill(std::begin(baseColour), std::end(baseColour), 1.0f);
    std::fill(std::begin(baseTint), std::end(baseTint), 1.0f);
    if (mesh == nullptr || mesh->materialCount < 0) return false;
    const uint32_t n = uint32_t(mesh->materialCount);
    if (n > 0) {
        if (mesh->materials == nullptr) return false;
        materials = new (std::nothrow) cModelMaterial*[n];
        if (materials == nullptr) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t m = mesh->getMaterialIndex(int32_t(i));
            if (m >= count) {
                delete[] materials;
                materials = nullptr;
                return false;
            }
            materials[i] = &all[m];
        }
        materialCount = n;
        flags |= kHasMaterials;
    }
    return true;
}

const char* cMesh::name() const { return record ? record->name : nullptr; }

uint32_t cMesh::pack(const float c[4])
{
    auto channel = [](float f) -> uint32_t {
        const float v = f * 255.0f;
        if (!(v > 0.0f)) return 0;
        return v >= 255.0f ? 255u : uint32_t(v);
    };
    return channel(c[0]) << 24 | channel(c[1]) << 16 | channel(c[2]) << 8 | channel(c[3]);
}

void cMesh::updateColour(float modelDrawRate, const float* tintEntry)
{
    if (materialCount == 0) {
        flags &= ~(kTranslucent | kVisible);
        return;
    }
    std::copy(std::begin(baseColour), std::end(baseColour), colour);
    std::copy(std::begin(baseTint), std::end(baseTint), tint);
    tint[3] *= modelDrawRate;
    if (tintEntry != nullptr)
        for (int k = 0; k < 4; ++k) colour[k] *= tintEntry[8 + k];
    packedColour = pack(colour);
    packedTint = pack(tint);
    const float a = colour[3], t = tint[3];
    if (a > kHiddenLimit && t > kHiddenLimit) {
        flags |= kVisible;
        const bool translucent = a < 1.0f || t < 1.0f || (flags & kAlwaysTranslucent);
        flags = translucent ? flags | kTranslucent : flags & ~kTranslucent;
    } else {
        flags &= ~(kTranslucent | kVisible);
    }
}

// ---- object-id categories ------------------------------------------------------------

uint32_t materialCategoryOfObjId(uint32_t id)
{
    const uint32_t cls = id & 0xF0000u;
    if (cls == 0x20000u) {
        if (id >= 0x20090u && id <= 0x2009Fu) return 0;
        for (uint32_t z : {0x20180u, 0x20181u, 0x20182u, 0x20400u, 0x20221u, 0x21000u})
            if (id == z) return 0;
        return 2;
    }
    if ((id >= 0x10800u && id <= 0x108FFu) || (id >= 0x10A00u && id <= 0x10A0Fu)) return 4;
    if (cls == 0x30000u) {
        const ModelHooks& hooks = modelHooks();
        if (hooks.isPlayerItemObjId && hooks.isPlayerItemObjId(id)) return 0;
        for (uint32_t z : {0x30090u, 0x30309u, 0x30313u, 0x30330u, 0x30360u, 0x30361u, 0x30800u, 0x30802u, 0x30803u,
                           0x310E1u, 0x3B001u, 0x3B002u, 0x3B003u, 0x3C001u})
            if (id == z) return 0;
        return 2;
    }
    return 0;
}
