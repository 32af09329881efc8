// The scenery settings at draw time: the per-frame constants of a material
// (prepareDraw), the per-draw constants and their uploads (uploadConstants),
// and the variant, format and texture binding of apply, forward and in the
// G-buffer pass.
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/RenderState.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/Texture.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/ScenerySetting.h"
#include "platform/gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Vec = float[4];

bool eventMode() { return Hw::Scene::eventMode() == 3; }

void set4(float* r, float x, float y, float z, float w)
{
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
}

bool writePixel(uint32_t reg, const float* v, uint32_t registers = 1)
{
    const Hw::ShaderConstantHandle h{1, reg, 1};
    return Hw::setShaderConstantF(&h, v, registers * 4);
}
bool writeVertex(uint32_t reg, const float* v, uint32_t registers = 1)
{
    const Hw::ShaderConstantHandle h{0, reg, 1};
    return Hw::setShaderConstantF(&h, v, registers * 4);
}
bool writePixel4(uint32_t reg, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    return writePixel(reg, v);
}
bool writeVertex4(uint32_t reg, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    return writeVertex(reg, v);
}

float reciprocal(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

template <typename T>
const T* tableEntry(const T* table, uint32_t count, uint32_t index)
{
    return table && index < count ? &table[index] : nullptr;
}

const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};

const float* colourEntry(const float (*table)[4], uint32_t count, uint32_t index)
{
    const float(*e)[4] = tableEntry(table, count, index);
    return e ? *e : kOnes;
}
float scalarEntry(const float* table, uint32_t count, uint32_t index)
{
    const float* e = tableEntry(table, count, index);
    return e ? *e : 1.0f;
}

const Hw::cTextureInstance* listEntry(const Hw::SceneTextureList& list, int32_t index)
{
    return list.entries && index >= 0 && index < list.count ? list.entries[index] : nullptr;
}

const Hw::DeviceTexture* textureOf(const Hw::cTextureInstance* entry) { return entry ? entry->texture : nullptr; }

// The environment index of a texture id (-1: none of the four).
int environmentIndexOfId(uint32_t id)
{
    static constexpr uint32_t kIds[4] = {0x3619f83eu, 0x1d418ce6u, 0x750d0069u, 0x5e5574b1u};
    for (int i = 0; i < 4; ++i)
        if (kIds[i] == id) return i;
    return -1;
}

// (first, second) of an environment row by its mode.
void environmentPair(const Hw::SceneEnvironmentRow& row, int32_t* first, int32_t* second)
{
    if (row.mode == 1.0f) {
        *first = row.list[1];
        *second = row.list[2];
    } else if (row.mode == 2.0f) {
        *first = row.list[2];
        *second = row.list[3];
    } else {
        *first = row.list[0];
        *second = row.list[1];
    }
}

bool variationList(const Hw::SceneryRendererValues& v, int32_t set, int32_t list, Hw::SceneTextureList* out)
{
    return v.variationList && v.variationList(set, list, out);
}

// The entry of a variation list at an index (through its id map when it
// has one); null outside it.
const Hw::cTextureInstance* variationEntry(const Hw::SceneTextureList& list, int32_t index)
{
    if (list.idMap) {
        if (index < 0 || index >= list.idMapCount) return nullptr;
        index = list.idMap[index];
    }
    return listEntry(list, index);
}

uint32_t environmentIndexOf(const ShaderDrawContext* context)
{
    const uint32_t e = context && context->lightRecord ? context->lightRecord->environmentIndex : 0;
    return e < 8 ? e : 0;
}

}  // namespace

// ---- prepareDraw ----

void cShaderSettingScenery::prepareDraw(ShaderParamBlock* block, const void*, const ShaderDrawContext* context)
{
    if (!block || refused_) return;
    Hw::SceneryRendererValues& scene = Hw::Scene::sceneryValues();
    SceneryMaterialState& material = block->scenery;
    float(*st)[4] = block->staging;
    const uint32_t M = materialRegisters();
    const bool mode3 = eventMode();
    const SceneLightRecord* rec = context ? context->lightRecord : nullptr;
    const auto P = [&](int n) -> float* { return params_[n - 1] >= 0 ? st[params_[n - 1]] : nullptr; };
    const auto G = [&](int n, int k = 0) -> float* {
        return groups_[n - 1] >= 0 ? st[kStagingDynamic + groups_[n - 1] + k] : nullptr;
    };

    // 1. The material part.
    if (!switchOn(5) && !switchOn(9)) {
        if (block->parameterData) std::memcpy(st, block->parameterData, sizeof(float) * 4 * M);
        if (block->renderFlags & 0x100) {
            st[0][0] = st[0][1] = st[0][2] = 0.0f;
            set4(st[1], 5.0f, 5.0f, 5.0f, 15.0f);
        }
        if (block->renderFlags & 0x200) {
            st[0][0] = st[0][1] = st[0][2] = 0.0f;
            set4(st[1], 1.0f, 1.0f, 1.0f, 15.0f);
        }
    }
    // 2. Option 14 is off for the rest of this call in event scenes with
    // P12 (read into a local: materials of one setting may prepare on
    // several threads).
    const bool eventDepth = mode3 && P(12);
    const bool o14 = !eventDepth && option(14) != 0;
    // 3.
    if (float* p7 = P(7)) {
        if (p7[0] < 0.0f) {
            p7[0] = 1.0f;
            p7[2] = 0.0f;
        } else if (p7[3] > 0.0f) {
            p7[3] = 1.0f / p7[3];
        }
    }
    // 4. Colour animation and offsets.
    set4(st[50], 1.0f, 1.0f, 1.0f, 0.0f);
    if (option(17) && P(6)) {
        const float* p6 = P(6);
        const float* next = p6 + 4;
        const float w = next[3];
        if (w > 0.0f) {
            float& t = material.animationTime;
            while (t >= 30.0f * w) t -= 60.0f * w;
            for (int c = 0; c < 3; ++c) st[50][c] = 1.0f + (next[c] - 1.0f) / (30.0f * w) * std::fabs(t);
            material.scrollSpeed[0] = p6[0];
            material.scrollSpeed[1] = p6[1];
        }
    }
    set4(st[51], material.position[0] + material.phase[0], material.position[1] + material.phase[1],
         material.further[0], material.further[1]);
    if (switchOn(18)) {
        st[51][2] = 0.0f;
        st[51][3] = -scene.scrollScalar;
    }
    // 5. Dynamic group 4.
    if (float* g4 = G(4)) {
        if (switchOn(11)) {
            set4(g4, scene.globalLight[0], scene.globalLight[1], scene.globalLight[2],
                 context ? context->vectors[0].w : 0.0f);
            for (int c = 0; c < 3; ++c) st[0][c] = 1.0f - scene.globalLight[c];
        } else if (rec) {
            std::memcpy(g4, &context->vectors[0], sizeof(float) * 4);
            if (!mode3 && (o14 || switchOn(10))) {
                const bool first = o14;
                const float* colour = colourEntry(scene.lightColours, scene.lightColourCount, rec->colourIndex);
                const float intensity = first ? rec->firstIntensity : rec->secondIntensity;
                for (int c = 0; c < 3; ++c) g4[c] = colour[c] * intensity;
                g4[3] = scalarEntry(scene.secondScalars, scene.secondScalarCount, rec->secondScalarIndex) *
                        (first ? rec->firstRange : rec->secondRange);
            }
        }
    }
    // 6. Dynamic groups 2 and 3.
    if (G(2) && rec) {
        static constexpr int kVectors2[6] = {2, 1, 6, 4, 5, 3};
        for (int k = 0; k < 6; ++k) std::memcpy(G(2, k), &context->vectors[kVectors2[k]], sizeof(float) * 4);
        if (G(3)) {
            std::memcpy(G(3, 0), &context->vectors[8], sizeof(float) * 4);
            std::memcpy(G(3, 1), &context->vectors[7], sizeof(float) * 4);
        }
        if (!mode3 && (o14 || switchOn(10))) {
            const float* second = colourEntry(scene.secondColours, scene.secondColourCount, rec->secondColourIndex);
            const float scale = rec->secondColourScale[o14 ? 0 : 1];
            for (int c = 0; c < 3; ++c) G(2, 0)[c] *= second[c] * scale;
            for (int k : {1, 2}) {
                const SceneLight& l = rec->lights[k];
                for (int c = 0; c < 3; ++c) G(2, 2 * k)[c] = l.colour[c] * l.intensity;
            }
            if (G(3))
                for (int c = 0; c < 3; ++c) G(3, 0)[c] = rec->lights[0].colour[c] * rec->lights[0].intensity;
        }
        G(2, 2)[3] = reciprocal(G(2, 2)[3]);
        G(2, 4)[3] = reciprocal(G(2, 4)[3]);
        if (G(3)) G(3, 0)[3] = reciprocal(G(3, 0)[3]);
    }
    // 7. Dynamic group 5: the event light.
    if (G(5) && mode3) {
        const Hw::SceneEventLight* light = nullptr;
        if (rec && rec->eventLightIndex) {
            const Hw::SceneEventLight* e = tableEntry(scene.eventLights, scene.eventLightCount, *rec->eventLightIndex);
            if (e && e->identity == rec->eventLightIdentity) light = e;
        }
        if (light) {
            set4(G(5, 0), light->position[0], light->position[1], light->position[2], 30.0f);
            set4(G(5, 1), light->values[0], light->values[1], 1.0f, G(5, 1)[3]);
            if (G(2)) {
                const float intensity = light->intensity[rec->eventLightWhich ? 1 : 0];
                for (int c = 0; c < 3; ++c) G(2, 0)[c] = light->colour[c] * intensity;
                const Hw::cMatrix& m = scene.eventLightMatrix;
                for (int c = 0; c < 3; ++c)
                    G(2, 1)[c] = light->direction[0] * m.m[0][c] + light->direction[1] * m.m[1][c] +
                                 light->direction[2] * m.m[2][c];
            }
        } else {
            set4(G(5, 0), 0.0f, 1.0f, 0.0f, 0.0f);
            set4(G(5, 1), 0.1f, 0.1f, 0.0f, G(5, 1)[3]);
        }
    }
    // 8. Group 6.
    if (float* g6 = G(6) ? st[groups_[5]] : nullptr) {
        const float* g2 = G(2);
        g6[0] *= g2 ? g2[3] : 0.0f;
        const int c = flagByte_ ? 1 : 0;
        g6[c] = 1.0f - ((1.0f - g6[c] - 0.03125f) * 16.0f * 0.125f + 0.0625f);
        const char* name = shaderName();
        if (std::strlen(name) >= 10 && (name[9] == 'T' || name[9] == 'U')) g6[2] *= 0.078125f;
    }
    // 9. Dynamic group 1.
    if (G(1) && scene.tableSwitch) {
        const uint32_t index = context ? context->tableIndex : 0;
        if (const Hw::SceneTableRecord* r = tableEntry(scene.table, scene.tableCount, index)) {
            std::memcpy(G(1, 0), &r->f[4], sizeof(float) * 4);
            set4(G(1, 1), reciprocal(r->f[1] - r->f[0]), r->f[1], 0.0f, 0.0f);
        }
    }
    // 10. Water materials.
    if (switchOn(5)) {
        static constexpr int kParams[4] = {1, 2, 3, 5};
        for (int i = 0; i < 4; ++i)
            if (float* p = P(kParams[i])) std::memcpy(p, material.waterParams[i], sizeof(float) * 4);
        if (float* p2 = P(2)) p2[1] *= 0.1f;
        if (switchOn(8) || switchOn(9)) {
            if (float* p4 = P(4)) {
                std::memcpy(p4, material.waterParams[4], sizeof(float) * 4);
                if (params_[3] + 1 < kStagingMaterial) std::memcpy(p4 + 4, material.waterParams[5], sizeof(float) * 4);
            }
            const float on = P(5) && P(5)[0] != 0.0f ? 1.0f : 0.0f;
            for (int r = 0; r < 3; ++r) set4(st[r], on, on, on, on);
            if (switchOn(9))
                if (params_[10] >= 0)
                    for (int k = 0; k < 3 && params_[10] + k < kStagingMaterial; ++k)
                        std::memcpy(st[params_[10] + k], material.waterParams[6 + k], sizeof(float) * 4);
        }
        std::memcpy(st[40], material.waterBlock, sizeof material.waterBlock);
        std::memcpy(st[49], material.waterExtra, sizeof material.waterExtra);
    } else if (float* p5 = P(5)) {
        const char* name = shaderName();
        if (name[0] == 'M' || name[0] == 'W' || (name[0] && name[1] == 'V')) p5[2] = 1.0f;
    }
    // 11.
    if (forcedOne_ >= 0) st[forcedOne_][0] = st[forcedOne_][1] = st[forcedOne_][2] = 1.0f;
    // 12. From here on option 14 is set (written once).
    if (eventDepth && option(14) != 1) setOption(14, 1);
}

// ---- apply ----

bool cShaderSettingScenery::apply(const ShaderDrawContext* context, const float* colour, const ShaderParamBlock* block)
{
    if (refused_) return false;
    applyAnisotropy(Hw::Scene::anisotropyLevel());
    const Hw::SceneryRendererValues& scene = Hw::Scene::sceneryValues();
    chosen_ = kVariantNormal;
    if (variantCount_ != 0 && (eventMode() || (scene.flags & Hw::SceneryRendererValues::kFlagEventLights)))
        chosen_ = kVariantEvent;
    if (variantCount_ == 2 && (scene.flags & Hw::SceneryRendererValues::kFlagRain) && !scene.passSwitch)
        chosen_ = kVariantRain;
    uploadConstants(context, colour, block);
    if (Hw::Scene::gbufferPassActive()) {
        bindGBufferTextures(context, block);
        return true;
    }
    cModelShader& variant = modelShader(chosen_);
    bool ok = true;
    if (!block || !block->waterFlag) ok = Hw::setShader(&variant);
    ok = setVertexFormat() && ok;
    if (block) variant.bindTextureEntries(block->samplers, std::min<uint32_t>(slotCount_, ShaderParamBlock::kSamplers));
    if (eventMode()) replaceEnvironment(context, block, variant);
    return ok;
}

void cShaderSettingScenery::replaceEnvironment(const ShaderDrawContext* context, const ShaderParamBlock* block,
                                               cModelShader& variant)
{
    const int32_t slot = roles_[SceneryRole::kEnvironment];
    if (!block || slot < 0 || slot >= ShaderParamBlock::kSamplers) return;
    const Hw::cTextureInstance* own = block->samplers[slot];
    if (!own || environmentIndexOfId(own->id) < 0) return;
    const Hw::SceneryRendererValues& scene = Hw::Scene::sceneryValues();
    const uint32_t e = environmentIndexOf(context);
    const Hw::SceneEnvironmentRow& row = scene.environment[e];
    const int32_t set = int32_t(row.setId);
    if (set < 0) return;
    int32_t first, second;
    environmentPair(row, &first, &second);
    Hw::SceneTextureList list;
    if (first >= 0) {
        if (variationList(scene, set, first, &list))
            Hw::setSamplerTexture(&variant.sampler(slot), textureOf(variationEntry(list, int32_t(own->id))));
    } else if (!option(12)) {
        Hw::setSamplerTexture(&variant.sampler(slot), textureOf(own));
    }
    cModelShaderGBuffer& cube = g_ModelShaderGBufferEvCube[0];
    if (second >= 0) {
        if (variationList(scene, set, second, &list)) cube.setSlotEntry(7, listEntry(list, int32_t(e)));
    } else {
        cube.setSlotEntry(7, own);
    }
}

void cShaderSettingScenery::bindGBufferTextures(const ShaderDrawContext* context, const ShaderParamBlock* block)
{
    cModelShaderGBuffer* g = gbufferShader();
    cShaderSetting* passSetting = gbufferPassSetting();
    const Hw::SceneryRendererValues& scene = Hw::Scene::sceneryValues();
    const bool cubeMode = Hw::Scene::eventCubeMode();
    const auto entry = [&](int role) -> const Hw::cTextureInstance* {
        const int32_t s = roles_[role];
        return block && s >= 0 && s < ShaderParamBlock::kSamplers ? block->samplers[s] : nullptr;
    };
    const auto bind = [&](int role, int slot) {
        if (g && roles_[role] >= 0) g->setSlotEntry(slot, entry(role));
    };
    if (g) {
        bind(SceneryRole::kColour1, 0);
        bind(SceneryRole::kColour2, 1);
        bind(SceneryRole::kMask, 4);
        bind(SceneryRole::kSecondMask, 4);
        if (option(15)) {
            g->setSlotEntry(2, listEntry(scene.preloaded, 4));
        } else {
            bind(SceneryRole::kNormal, 2);
            bind(SceneryRole::kNormal2, 3);
        }
        if (roles_[SceneryRole::kOcclusion] >= 0) bind(SceneryRole::kOcclusion, 5);
        else if (cubeMode) g_ModelShaderGBufferEvCube[0].setSlotEntry(5, listEntry(scene.preloaded, 0));
        if (option(16)) g_ModelShaderGBufferEye[0].setSlotEntry(8, listEntry(scene.preloaded, 9));
        bind(SceneryRole::kWeightMap, 9);
        if (option(26)) {
            bind(SceneryRole::kMask, 10);
            bind(SceneryRole::kSecondMask, cubeMode ? 1 : 6);
        }
        bind(SceneryRole::kEnvironment, 6);
        if (cubeMode) {
            const Hw::SceneEnvironmentRow& row = scene.environment[environmentIndexOf(context)];
            if (int32_t(row.setId) >= 0) {
                int32_t first, second;
                environmentPair(row, &first, &second);
                const Hw::cTextureInstance* own = entry(SceneryRole::kEnvironment);
                const int idIndex = own ? std::max(0, environmentIndexOfId(own->id)) : 0;
                cModelShaderGBuffer& cube = g_ModelShaderGBufferEvCube[0];
                Hw::SceneTextureList list;
                if (first >= 0 && variationList(scene, 65535, first, &list))
                    cube.setSlotEntry(6, listEntry(list, idIndex));
                if (second >= 0) {
                    if (variationList(scene, 65535, second, &list)) cube.setSlotEntry(7, listEntry(list, idIndex));
                } else {
                    cube.setSlotEntry(7, own);
                }
            }
        }
    }
    if (passSetting) passSetting->apply(context, nullptr, block);
    if (cubeMode && option(26) && roles_[SceneryRole::kSecondMask] >= 0) Hw::setShader(&g_ModelShaderGBufferEvCubeFaa);
}

// ---- uploadConstants ----

void cShaderSettingScenery::uploadConstants(const ShaderDrawContext* context, const float* colour,
                                            const ShaderParamBlock* block)
{
    if (refused_) return;
    static const ShaderParamBlock kEmpty{};
    if (!block) block = &kEmpty;
    Hw::SceneryRendererValues& scene = Hw::Scene::sceneryValues();
    float st[ShaderParamBlock::kStagingRegisters][4];
    std::memcpy(st, block->staging, sizeof st);
    const float* workColour = colour ? colour : kOnes;
    const float* workTint = colour ? colour + 4 : kOnes;
    const auto P = [&](int n) -> float* { return params_[n - 1] >= 0 ? st[params_[n - 1]] : nullptr; };
    const auto G = [&](int n, int k = 0) -> float* {
        return groups_[n - 1] >= 0 ? st[kStagingDynamic + groups_[n - 1] + k] : nullptr;
    };

    // 1.
    if (float* p13 = P(13)) {
        const float* data = static_cast<const float*>(block->parameterData);
        const float w = (data ? data[params_[12] * 4 + 3] : 0.0f) - block->referenceValue;
        p13[3] = w > 0.0f ? w : 0.0f;
    }
    // 2. The fixed block.
    std::memcpy(st[32], st[51], sizeof(float) * 4);
    const bool scaled = option(17) != 0;
    if (!P(2) && !switchOn(9)) {
        for (int c = 0; c < 4; ++c) st[33][c] = workTint[c] * workColour[c];
        if (scaled)
            for (int c = 0; c < 3; ++c) st[33][c] *= st[50][c];
        if (!(block->renderFlags & 0x2000) && !option(11) && !option(4) && !option(21) && !scene.keepOpaqueAlpha &&
            st[33][3] == 1.0f)
            st[33][3] = 0.0f;
    } else {
        if (!P(2)) {
            std::memcpy(st[33], workColour, sizeof(float) * 4);
        } else {
            const float k = P(2)[0];
            for (int c = 0; c < 3; ++c) st[33][c] = (1.0f - k) * workColour[c] + k;
            st[33][3] = workColour[3];
        }
        std::memcpy(st[34], workTint, sizeof(float) * 4);
        if (scaled)
            for (int c = 0; c < 3; ++c) st[34][c] *= st[50][c];
        if (switchOn(9)) std::memcpy(st[35], st[48], sizeof(float) * 4);
    }
    // 3. Vertex and shared registers.
    if (G(2)) {
        writeVertex(188, G(2, 2));
        writeVertex(189, G(2, 3));
        writeVertex(184, G(2, 4));
        writeVertex(187, G(2, 5));
        if (G(3)) {
            writeVertex(190, G(3, 0));
            writeVertex(191, G(3, 1));
        }
    }
    if (scene.tableSwitch && G(1)) writeVertex(184, G(1, 1));
    if (switchOn(5) && (switchOn(8) || switchOn(9))) {
        const float t = (1.0f - st[44][3]) * 100.0f;
        if (switchOn(9)) {
            writeVertex(192, st[49]);
            scene.wavePhase = (t > 0.0f ? t : scene.globalTime) * st[41][3];
            writeVertex(187, st[47]);
        }
        writeVertex4(188, st[41][2], 0.0f, 0.0f, 0.0f);
        writeVertex(191, st[43]);
        writePixel(191, st[43]);
        const float w = (st[42][3] + scene.globalTime) * st[41][3];
        writeVertex4(190, st[42][0], st[42][1], st[42][2], w);
        writePixel4(190, st[42][0], st[42][1], st[42][2], t > 0.0f ? (t + st[42][3]) * st[41][3] : w);
    }
    if (switchOn(1)) {
        writeVertex(185, st[32]);
        writeVertex(186, st[52]);
    }
    if (block->waterFlag) {
        for (int k = 0; k < 4; ++k) {
            Hw::SamplerHandle h{0, platform::kVertexSampler0 + uint32_t(k), 0};
            h.state = applySamplerEntry(Hw::kDefaultSamplerState,
                                        {platform::kFilterLinear, platform::kFilterLinear, platform::kFilterLinear,
                                         platform::kAddressWrap, platform::kAddressWrap, 1});
            Hw::setSamplerTexture(&h, textureOf(listEntry(scene.water, k)));
        }
        {
            const int32_t a = scene.waterSecondIndex[0], b = scene.waterSecondIndex[1];
            const Hw::SamplerHandle h{1, 6, Hw::kDefaultSamplerState};
            Hw::setSamplerTexture(&h, textureOf(a >= 0 && b >= 0 ? listEntry(scene.waterSecond, a * 4 + b) : nullptr));
        }
        const auto u = [&](float v) {
            float r = v * scene.globalTime;
            while (r > 1.0f) r -= 1.0f;
            return r;
        };
        writeVertex4(187, u(0.01f * st[43][0]), u(0.01f * st[43][1]), u(0.01f * st[43][2]), u(0.01f * st[42][0]));
        writeVertex4(188, u(0.01f * st[42][1]), u(0.01f * st[42][2]), u(0.01f * st[42][3]), u(0.01f * st[41][3]));
        writePixel(186, st[52]);
        writePixel(192, st[49]);
        if (Hw::cShader* water = scene.eventWater[scene.waterShaderSwitch ? 1 : 0]) Hw::setShader(water);
        writePixel(181, scene.waterVector);
        static const float kZero[4] = {};
        writeVertex(195, block->waterSecondWord ? scene.waveVector : kZero);
        writeVertex4(199, (scene.globalTime - scene.waveStartTime + scene.waveOffset) * scene.waveRate,
                     scene.waveFurther[0], scene.waveFurther[1], scene.waveFurther[2]);
        writeVertex(203, scene.vertex203);
    }
    // 4.
    if (P(12)) Hw::setZWriteEnable(0);
    // 5. The G-buffer pass.
    if (Hw::Scene::gbufferPassActive()) {
        gbufferConstants(context, block, &st[0][0], workTint);
        return;
    }
    // 6. The local lights of event scenes.
    if ((eventMode() || (scene.flags & Hw::SceneryRendererValues::kFlagEventLights)) && !option(16)) {
        if (scene.flags & Hw::SceneryRendererValues::kFlagEventLights) writePixel4(175, 0.0f, 0.0f, 0.0f, 0.0f);
        const SceneLightRecord* rec = context ? context->lightRecord : nullptr;
        if (rec) {
            const bool mode3 = eventMode();
            for (int i = 0; i < 3; ++i) {
                const SceneLight& l = rec->lights[3 + i];
                float intensity = l.intensity;
                if (!mode3) intensity *= option(14) ? rec->firstIntensity : switchOn(10) ? rec->secondIntensity : 1.0f;
                writePixel4(184 + 2 * i, l.colour[0] * intensity, l.colour[1] * intensity, l.colour[2] * intensity,
                            reciprocal(l.range) - l.secondRange);
                writePixel(185 + 2 * i, l.position);
            }
            float kinds[8] = {};
            for (int i = 0; i < 5; ++i) {
                const uint32_t k = rec->lights[1 + i].kind;
                kinds[i] = (k & 1) ? 1.0f : (k & 2) ? 2.0f : 0.0f;
            }
            writePixel(190, kinds, 2);
        }
    }
    // 7.
    if (blockSizes_[0] != 0 && block->vertexData) modelShader(chosen_).setConstantBlock(0, block->vertexData);
    // 8. The three pixel blocks.
    writePixel(kMaterialRegister, st[0], materialRegisters());
    if (dynamicRegisters()) writePixel(kDynamicRegister, st[kStagingDynamic], dynamicRegisters());
    writePixel(kFixedRegister, st[32], 4);
}

void cShaderSettingScenery::gbufferConstants(const ShaderDrawContext* context, const ShaderParamBlock* block,
                                             const float* staging, const float* tint)
{
    const auto reg = [&](int r) { return staging + r * 4; };
    const auto P = [&](int n) -> const float* { return params_[n - 1] >= 0 ? reg(params_[n - 1]) : nullptr; };
    const SceneLightRecord* rec = context ? context->lightRecord : nullptr;
    const Hw::SceneryRendererValues& scene = Hw::Scene::sceneryValues();
    const bool o12 = option(12) != 0, o20 = option(20) != 0;
    const auto present = [&](int role) { return roles_[role] >= 0; };

    if (option(26)) writePixel(187, reg(o20 ? 5 : 4));
    // Register 41.
    float a = 0.0f, b = 0.0f, c = 0.5f, d = 0.0f;
    if (!o12 && groups_[5] >= 0) {
        const float* g = reg(groups_[5]);
        if (o20) {
            a = -g[0];
            b = g[1];
            c = g[2];
        } else if (flagByte_) {
            a = g[0];
            b = g[1];
            c = g[2];
        } else {
            a = -g[0];
            b = g[0];
            c = g[4];
        }
        if (b < 0.0f) b = 0.0f;
        if (!switchOn(4)) {
            float intensity = context ? context->vectors[2].w : 0.0f;
            if (rec && (option(14) || switchOn(10)))
                intensity = scalarEntry(scene.intensities, scene.intensityCount, rec->intensityIndex) *
                            rec->gbufferIntensity[option(14) ? 0 : 1];
            a *= intensity;
        }
        if (g[3] != 0.0f) a = -a;
    }
    if (!o12) {
        d = float(roles_[SceneryRole::kMask]);
        if (present(SceneryRole::kSecondMask)) d = 1.0f;
        if (switchOn(3) && present(SceneryRole::kOcclusion)) d = 2.0f;
        if (switchOn(15)) d = 2.0f;
        if (option(16)) d = 0.0f;
    }
    writePixel4(41, a * 0.2f, b * 0.25f, c * 0.01f, std::clamp(d - 1.0f, 0.0f, 1.0f));
    // Registers 44 and vertex 186.
    float e = 0.0f, f = 0.0f;
    if (!o12) {
        if (present(SceneryRole::kNormal) && option(5)) e = option(15) && P(8) ? P(8)[3] : 1.0f;
        if (present(SceneryRole::kOcclusion)) f = switchOn(2) ? 1.0f : 2.0f;
        if (switchOn(3)) f = 1.0f;
        if (o20) f = 2.0f;
    }
    writePixel4(44, e, 1.0f, 1.0f, f);
    if (o12) writeVertex4(186, 0.0f, 1.0f, 1.0f, 0.0f);
    else writeVertex4(186, 1.0f, 1.0f, 1.0f, f);
    // 48.
    if (const float* p7 = o12 ? nullptr : P(7)) writePixel4(48, p7[0], p7[1], p7[2], p7[3] * p7[1]);
    else writePixel4(48, 1.0f, 0.0f, 0.0f, 0.0f);
    // 186.
    if (!o12 && P(9) && P(10) && params_[9] + 2 < kStagingMaterial)
        writePixel4(186, P(9)[0], P(10)[0], reg(params_[9] + 2)[0], 0.0f);
    // Colour k: 191 (both stages).
    float k[4] = {staging[0], staging[1], staging[2], 0.0f};
    if (switchOn(11)) {
        set4(k, 0.5f, 0.5f, 0.5f, 1.0f);
    } else if (!switchOn(4) && groups_[3] >= 0) {
        const float* g4 = reg(kStagingDynamic + groups_[3]);
        for (int i = 0; i < 3; ++i) k[i] *= g4[i];
    }
    writeVertex4(191, k[0], k[1], k[2], option(19) ? 1.0f : 0.0f);
    writePixel(191, k);
    // 45.
    const float h = !o12 && switchOn(12) ? 1.0f : 0.0f;
    const float i = option(11) ? 1.0f : 0.0f;
    const float j = (block->renderFlags & 0x2000) ? 1.0f : 0.0f;
    writePixel4(45, h * 0.5f, i * 0.8f, j, 2.0f);
    // Environment: 42 and 43.
    float m1 = 0.0f, m2 = 0.0f, m3 = 0.0f, n = 0.0f;
    bool z = false;
    if (present(SceneryRole::kEnvironment)) {
        const float* p5 = P(5);
        m1 = p5 ? p5[0] : 0.0f;
        if (!switchOn(4)) {
            if (option(16)) {
                m2 = scene.environment[environmentIndexOf(context)].value;
                g_ModelShaderGBufferEye[0].setSlotEntry(8, listEntry(scene.preloaded, 9));
            } else {
                m2 = context ? context->vectors[2].w : 0.0f;
            }
        }
        if (!option(16)) {
            m3 = p5 ? p5[1] : 0.0f;
            z = p5 && p5[2] != 0.0f;
        }
        if (switchOn(6)) n = 1.0f;
        if (switchOn(7)) n = 2.0f;
        if (switchOn(3) && present(SceneryRole::kOcclusion)) n = 3.0f;
        if (switchOn(16)) n = 4.0f;
        if (!Hw::Scene::eventCubeMode() && eventMode()) m1 = m2 = m3 = 0.0f;
    }
    writePixel4(43, m1, m3, z ? 0.0f : 1.0f, switchOn(17) ? 0.0f : 1.0f);
    if (n < 1.0f) writePixel4(42, 1.0f, m2, 0.0f, 0.0f);
    else if (n < 3.0f) writePixel4(42, 0.0f, m2, 1.0f, 0.0f);
    else writePixel4(42, 0.0f, m2, 0.0f, n - 2.0f);
    // Scroll: 49 and vertex 185.
    float scroll[4] = {};
    if (!o20) {
        scroll[0] = staging[32 * 4 + 0];
        scroll[1] = staging[32 * 4 + 1];
        if (present(SceneryRole::kColour2)) scroll[2] = scroll[3] = 1.0f;
    }
    writePixel(49, scroll);
    writeVertex(185, scroll);
    // 50 and 47.
    float t[4];
    std::memcpy(t, tint, sizeof t);
    if (option(17))
        for (int q = 0; q < 3; ++q) t[q] *= reg(50)[q];
    writePixel(50, t);
    writePixel(47, kOnes);
}
