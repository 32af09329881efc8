#include "model/ModelDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "hw/device/DeviceState.h"
#include "hw/device/OcclusionQuery.h"
#include "hw/device/RenderState.h"
#include "hw/device/Shader.h"
#include "hw/shader/ModelShader.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"
#include "model/SceneModelSystem.h"
#include "system/flags/RenderSwitches.h"

namespace ModelDraw {

namespace {

constexpr uint32_t kSwitchVelocity = 33, kSwitchCategory = 44, kSwitchLayer0 = 45, kSwitchRefreshPrevious = 65,
                   kSwitchAlphaAdd = 72;
constexpr uint32_t kPrimitiveList = 4, kPrimitiveStrip = 5;
// Blend factors and operations (device values).
constexpr uint32_t kZero = 1, kOne = 2, kSrcAlpha = 5, kInvSrcAlpha = 6, kDestColour = 9, kInvDestColour = 10;
constexpr uint32_t kAdd = 1, kRevSubtract = 3, kMin = 4, kMax = 5;
constexpr uint32_t kStencilReplace = 3, kCmpEqual = 3;

ModelDrawView gView;

uint32_t modes()
{
    const ModelHooks& h = modelHooks();
    return h.rendererModes ? h.rendererModes() : 0u;
}

bool registerWork(uint32_t layer, uint32_t subLayer, uint32_t key, Hw::OtCallback callback, ModelDrawItem* item)
{
    const ModelHooks& h = modelHooks();
    return h.registerDrawWork && h.registerDrawWork(layer, subLayer, key, callback, item);
}

uint32_t translucentKey(float distance, int32_t offset)
{
    const ModelHooks& h = modelHooks();
    return h.makeTranslucentKey ? h.makeTranslucentKey(distance, offset) : 0u;
}

ModelDrawListEntry readEntry(const uint8_t* at)
{
    ModelDrawListEntry e;
    std::memcpy(&e.batch, at, 4);
    std::memcpy(&e.mesh, at + 4, 4);
    std::memcpy(&e.material, at + 8, 2);
    std::memcpy(&e.boneMap, at + 10, 2);
    e.parameter = at[12];
    e.enabled = at[13];
    return e;
}

void worldPosition(const cModel& m, float p[4])
{
    p[0] = m.worldMatrix.m[3][0];
    p[1] = m.worldMatrix.m[3][1];
    p[2] = m.worldMatrix.m[3][2];
    p[3] = 1.0f;
}

float planeDistance(const float plane[4], const float p[4])
{
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

void freeQuery(ModelDrawItem& item)
{
    if (item.query >= 0) Hw::OcclusionQueryManager::free(item.query);
    item.query = -1;
}

// One run being built.
struct Run {
    bool open = false;
    ModelDrawRecord record;
    const ModelDrawListEntry* entry = nullptr;
    uint32_t meshIndex = 0;
};

struct Builder {
    cModel& model;
    ModelDrawState& state;
    bool queries;
    ModelDrawItem* out;  // collect form: items written here
    uint32_t outCapacity;
    uint32_t outCount = 0;
    Run run;
    ModelDrawListEntry lastEntry{};

    void close()
    {
        if (!run.open) return;
        run.open = false;
        if (out) {
            if (outCount < outCapacity) out[outCount++] = run.record.item;
            return;
        }
        if (state.count >= state.capacity) return;  // runs past the capacity are dropped
        ModelDrawRecord& r = state.records[state.count++];
        const int32_t heldQuery = r.item.query;
        r = run.record;
        r.item.query = heldQuery;
        const cModelMaterial& material = *r.item.material;
        const bool wantQuery = queries && r.kind == ModelDrawRecord::kOpaque &&
                               (!testRenderSwitch(kSwitchCategory) || material.category != 0);
        if (wantQuery) {
            if (r.item.query < 0) r.item.query = Hw::OcclusionQueryManager::allocate();
            model.drawFlags |= kDrawQueriesIssued;
        } else {
            freeQuery(r.item);
        }
    }

    void walk(const ModelAddressCount& list, bool drawn, bool shadow)
    {
        for (uint32_t i = 0; i < list.count; ++i) step(readEntry(list.address + size_t(i) * 16), drawn, shadow);
        close();
    }

    void step(const ModelDrawListEntry& e, bool drawn, bool shadow)
    {
        {
            if (!e.enabled || e.mesh >= model.meshCount || e.material >= model.materialCount) {
                close();
                return;
            }
            cMesh& mesh = model.meshes[e.mesh];
            if (!(mesh.flags & cMesh::kVisible)) {
                close();
                return;
            }
            cModelMaterial& material = model.materials[e.material];
            bool entryShadow = shadow && material.shadowPass && (material.renderFlags & cModelMaterial::kCastsShadow);
            if (entryShadow && material.setting && material.setting->option(4)) {
                const ModelHooks& h = modelHooks();
                const bool eventMode3 = h.eventModeQuery && h.eventModeQuery() == 3;
                if (eventMode3) entryShadow = false;
            }
            if (!drawn && !entryShadow) {
                close();
                return;
            }
            if (run.open && e.material == lastEntry.material && e.boneMap == lastEntry.boneMap &&
                e.parameter == lastEntry.parameter) {
                const cMesh& last = model.meshes[lastEntry.mesh];
                if (last.carryingPart == mesh.carryingPart && last.packedColour == mesh.packedColour &&
                    last.packedTint == mesh.packedTint) {
                    ++run.record.item.batchCount;
                    lastEntry = e;
                    return;
                }
            }
            close();
            run.open = true;
            lastEntry = e;
            ModelDrawRecord& r = run.record;
            r = ModelDrawRecord{};
            r.materialIndex = e.material;
            r.shadow = entryShadow;
            const bool translucent =
                (material.renderFlags & cModelMaterial::kOption4) || (mesh.flags & cMesh::kTranslucent);
            r.kind = !drawn ? ModelDrawRecord::kNotDrawn
                            : (translucent ? ModelDrawRecord::kTranslucent : ModelDrawRecord::kOpaque);
            ModelDrawItem& item = r.item;
            item.context = &state;
            item.mesh = &mesh;
            item.material = &material;
            item.part = mesh.carryingPart;
            item.blendMode = (r.kind == ModelDrawRecord::kTranslucent ||
                              (material.renderFlags & cModelMaterial::kTranslucent))
                                 ? static_cast<int32_t>(material.blendMode)
                                 : -1;
            item.parameterIndex = (e.parameter >= 1 && e.parameter <= model.animatedParameterCount)
                                      ? int32_t(e.parameter) - 1
                                      : -1;
            item.boneMap = e.boneMap;
            item.firstBatch = e.batch;
            item.batchCount = 1;
            item.parameters = model.animatedParameters;
            item.parameterCount = model.animatedParameterCount;
            item.special = (model.drawFlags & kDrawSpecialFirst) != 0;
        }
    }
};

const ModelAddressCount* currentList(const cModel& model, uint32_t k)
{
    if (!model.modelData || !model.modelData->lods || k > 3) return nullptr;
    return &model.modelData->lods->lists[k];
}

uint32_t currentLevel(const cModel& model)
{
    return model.lod.level >= 0 && model.lod.level <= 2 ? uint32_t(model.lod.level) : 0u;
}

void writeVertex(uint32_t reg, const float* v, uint32_t count = 4)
{
    if (Hw::isVertexConstantCached(reg, v, count)) return;
    float* shadow = Hw::vertexConstantShadow() + reg * 4;
    std::memcpy(shadow, v, count * sizeof(float));
    Hw::setVertexShaderConstantF(reg, shadow, count);
}

void writePixel(uint32_t reg, const float* v, uint32_t count = 4)
{
    if (Hw::isPixelConstantCached(reg, v, count)) return;
    float* shadow = Hw::pixelConstantShadow() + reg * 4;
    std::memcpy(shadow, v, count * sizeof(float));
    Hw::setPixelShaderConstantF(reg, shadow, count);
}

void multiply(const float a[16], const float b[16], float out[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}

// Vertex constant 16 (and 20, 24 when the setting asks) for an unskinned
// material: the palette's current world matrix, already transposed.
void setWorldConstants(const ModelDrawItem& item, bool viewMatrices)
{
    const cModelMaterial& material = *item.material;
    if (material.renderFlags & cModelMaterial::kSkinned) return;
    const cModel& model = *item.context->model;
    const Hw::cMatrix& world = model.palette.worldSlots[model.palette.currentSlot & 1];
    writeVertex(16, &world.m[0][0], 16);
    if (!viewMatrices || !material.setting || !material.setting->option(25)) return;
    float out[16];
    for (int v = 0; v < 2; ++v) {
        multiply(gView.viewMatrices[v], &world.m[0][0], out);
        writeVertex(20 + 4 * v, out, 16);
    }
}

void setLightConstants(const ModelDrawItem& item, bool deferred)
{
    static thread_local int32_t lastLight = -2;
    const int32_t index = item.context->lightIndex;
    if (index == lastLight) return;
    lastLight = index;
    float light[2][4] = {};
    if (index >= 0 && uint32_t(index) < gView.lightCount) {
        std::memcpy(light, gView.lights[index], sizeof(light));
        light[0][3] = 1.0f;
    }
    if (deferred) {
        writeVertex(189, light[0]);
        writePixel(189, light[0]);
        writePixel(190, light[1]);
    } else {
        writeVertex(195, light[0]);
        writeVertex(199, light[1]);
    }
}

}  // namespace

void setView(const ModelDrawView& view) { gView = view; }
const ModelDrawView& view() { return gView; }

ModelDrawState* drawState(cModel& model)
{
    if (model.drawState) return model.drawState;
    if (!model.modelData) return nullptr;
    uint32_t longest = 0;
    uint32_t shadow = 0;
    if (const ModelLodDirectory* lods = model.modelData->lods) {
        for (int k = 0; k < 3; ++k) longest = std::max(longest, lods->lists[k].count);
        shadow = lods->lists[3].count;
    }
    auto* state = new (std::nothrow) ModelDrawState();
    if (!state) return nullptr;
    state->capacity = longest + shadow;
    state->records = state->capacity ? new (std::nothrow) ModelDrawRecord[state->capacity] : nullptr;
    if (state->capacity && !state->records) {
        delete state;
        return nullptr;
    }
    state->model = &model;
    state->geometry = model.modelData->geometry;
    if (shadow) model.drawFlags |= kDrawShadowList;
    model.drawState = state;
    return state;
}

void freeQueries(ModelDrawState& state)
{
    for (uint32_t i = 0; i < state.capacity; ++i) freeQuery(state.records[i].item);
}

void releaseState(cModel& model)
{
    if (!model.drawState) return;
    freeQueries(*model.drawState);
    delete[] model.drawState->records;
    delete model.drawState;
    model.drawState = nullptr;
}

uint32_t depthKey(float d, bool noFarBit)
{
    uint32_t key = 0;
    if (d > 1.0f) {
        const float t = std::max(0.0f, (1000.0f - d) / 999.0f);
        key = uint32_t(std::clamp(int32_t((1.0f - t * t) * 4096.0f), 0, 4095));
    }
    return noFarBit ? key : key + 0x10000;
}

uint32_t shadowKey(float s, float nearDistance, float farDistance)
{
    if (!(s < nearDistance) || farDistance == nearDistance) return 0;
    const float t = std::max(0.0f, (farDistance - s) / (farDistance - nearDistance));
    return uint32_t(std::clamp(int32_t((1.0f - t * t) * 128.0f), 0, 127));
}

void blendFunctionOfMode(int32_t mode, uint32_t out[3])
{
    switch (mode) {
    case 1: out[0] = kSrcAlpha, out[1] = kOne, out[2] = kAdd; break;
    case 2: out[0] = kSrcAlpha, out[1] = kOne, out[2] = kRevSubtract; break;
    case 3: out[0] = kDestColour, out[1] = kInvSrcAlpha, out[2] = kAdd; break;
    case 4: out[0] = kSrcAlpha, out[1] = kOne, out[2] = kMax; break;
    case 5: out[0] = kInvDestColour, out[1] = kInvSrcAlpha, out[2] = kAdd; break;
    default: out[0] = kSrcAlpha, out[1] = kInvSrcAlpha, out[2] = kAdd; break;
    }
}

namespace {

// Draw rate 1.0 or more, no special material, every mesh's colour alpha and
// tint alpha 1.0 or more.
bool fullyOpaque(const cModel& model)
{
    if (model.drawRate < 1.0f || (model.drawFlags & kDrawSpecialMaterial)) return false;
    for (uint32_t i = 0; i < model.meshCount; ++i)
        if (model.meshes[i].colour[3] < 1.0f || model.meshes[i].tint[3] < 1.0f) return false;
    return true;
}

// The scene's light lists, then the area slot: looked up while its look-up
// bit is set (or the frame asks for every model), a new key fetching its
// light set and marking the slot changed.
void refreshLightsAndArea(cModel& model, uint32_t frameFlags)
{
    const ModelHooks& hooks = modelHooks();
    const bool outside = model.visibility.outside != 0;
    if (!outside && !(model.drawFlags & kDrawHidden) && hooks.registerModelLights) {
        const bool deferred = (modes() & kModeDeferred) && fullyOpaque(model);
        hooks.registerModelLights(&model, deferred, !deferred && (frameFlags & SceneModelSystem::kFrameForwardLights));
    }
    model.areaFlags &= ~cModelBase::kAreaChanged;
    // Frame-flags bit 28 (camera fade off) has every model look its area up.
    const bool everyModel = (frameFlags & SceneModelSystem::kFrameNoFade) != 0;
    if (outside || !((model.areaFlags & cModelBase::kAreaLookUp) || everyModel)) return;
    float p[4];
    worldPosition(model, p);
    const bool once = (model.areaFlags & cModelBase::kAreaLookUpOnce) != 0;
    const int32_t key = hooks.lookupAreaKey ? hooks.lookupAreaKey(p, once ? 1u : 0u) : -1;
    if (key != model.areaKey || everyModel) {
        model.areaKey = key;
        model.setAreaTextures(hooks.getLightSetOfKey ? hooks.getLightSetOfKey(key) : nullptr);
        model.areaFlags |= cModelBase::kAreaChanged;
    }
    if (once) model.areaFlags &= ~cModelBase::kAreaLookUp;
}

}  // namespace

void prepare(cModel& model, uint32_t frameFlags)
{
    ModelDrawState* state = drawState(model);
    if (!state) return;
    const bool outside = model.visibility.outside != 0;
    refreshLightsAndArea(model, frameFlags);
    // Per-frame copies.
    state->tintIndex = model.tintIndex;
    state->anisotropy = model.anisotropy;
    state->stencilReference = model.drawWord3;
    state->word = model.drawWord4;
    state->option400000 = model.modelFlags & cModelBase::kModelStencilWrite;
    state->farDistance = model.lod.lostDistance > 0.0f ? model.lod.lostDistance : 1000.0f;
    state->lightIndex = outside ? -1 : state->lightIndex;
    // Materials: UV scroll and parameter refresh.
    model.prepareMaterials(gView.frameTime, &state->shader);
    const float step = (modes() & kModeFirst) ? 0.01f : 0.1f;
    for (int32_t i = 0; i < model.animatedParameterCount; ++i) model.animatedParameters[i] += step;
    model.drawFlags &= ~kDrawMaterialPending;
}

void buildRecords(cModel& model)
{
    ModelDrawState* state = drawState(model);
    if (!state) return;
    // Last frame's occlusion results.
    bool any = false, many = false, anyQuery = false;
    for (uint32_t i = 0; i < state->count; ++i) {
        const int32_t q = state->records[i].item.query;
        if (q < 0) continue;
        anyQuery = true;
        uint32_t samples = 0;
        if (!Hw::OcclusionQueryManager::getValidResult(&samples, q)) samples = kQueryNotReadyPixels;
        any = any || samples > 0;
        many = many || samples > kQueryManyPixels;
    }
    state->anyPixels = anyQuery ? any : true;
    state->manyPixels = anyQuery ? many : true;
    const uint32_t built = state->count;
    state->count = 0;
    model.drawFlags &= ~kDrawQueriesIssued;
    Builder b{model, *state, (model.drawFlags & kDrawQueries) != 0, nullptr, 0};
    const ModelAddressCount* list = currentList(model, currentLevel(model));
    const ModelAddressCount* shadowList = currentList(model, 3);
    if (!list) return;
    if ((model.drawFlags & kDrawShadowList) && shadowList && shadowList->count && !(modes() & kModeFirst)) {
        b.walk(*list, true, false);
        b.walk(*shadowList, false, true);
    } else {
        b.walk(*list, true, true);
    }
    // Records no longer built give their queries back.
    for (uint32_t i = state->count; i < built && i < state->capacity; ++i) freeQuery(state->records[i].item);
}

bool collectDrawItems(cModel& model, ModelDrawItem* out, uint32_t capacity, const uint8_t* selection,
                      uint32_t meshCount, uint32_t* written)
{
    if (written) *written = 0;
    ModelDrawState* state = drawState(model);
    if (!state || !out) return false;
    if (model.visibility.outside) {
        freeQueries(*state);
        return false;
    }
    state->anyPixels = state->manyPixels = true;
    const ModelAddressCount* list = currentList(model, currentLevel(model));
    if (!list) return false;
    Builder b{model, *state, false, out, capacity};
    // Only the selected meshes: walk the entries of the others as ends.
    for (uint32_t i = 0; i < list->count; ++i) {
        const ModelDrawListEntry e = readEntry(list->address + size_t(i) * 16);
        const bool selected = selection && e.mesh < meshCount && selection[e.mesh];
        if (!selected) {
            b.close();
            continue;
        }
        b.step(e, true, false);
    }
    b.close();
    if (written) *written = b.outCount;
    return b.outCount > 0;
}

namespace {

// Registers one record's main work (and its depth and velocity companions).
void submitMain(cModel& model, ModelDrawRecord& r, float distance, uint32_t dKey)
{
    ModelDrawItem* item = &r.item;
    const cModelMaterial& mat = *item->material;
    const uint32_t m = modes();
    const bool sw44 = testRenderSwitch(kSwitchCategory);
    const bool opaque = r.kind == ModelDrawRecord::kOpaque;
    const bool fading = model.drawRate < 1.0f;
    const uint32_t category = mat.category;
    uint32_t subLayer = kSubLayerOpaque;
    uint32_t key = 0;
    bool depthOpaque = false, depthTranslucent = false;
    if (mat.specialPass == 1 || mat.specialPass == 2) {
        subLayer = mat.specialPass == 1 ? 75 : 76;
        key = uint32_t(mat.sortOffset);
    } else if (mat.renderFlags & cModelMaterial::kTranslucent) {
        if (sw44 && category != 0) return;
        subLayer = kSubLayerTranslucentMaterial;
    } else if (opaque) {
        const uint32_t low = category & 0x0FFFFFFFu;
        if (low != 0 && category < 0x10000000u && sw44 && !(m & kModeSecond)) {
            subLayer = kSubLayerCategory;
            key = dKey;
            if (category == 8) registerWork(1, kSubLayerCategoryDepth, 1024, &depthCallback, item);
        } else {
            subLayer = kSubLayerOpaque;
            const uint32_t pool = model.modelData ? uint32_t(model.modelData->poolIndex) : 0u;
            key = (pool & 0x2FF) | (r.materialIndex & 0x2FF) << 10;
            depthOpaque = mat.depthPass && (mat.renderFlags & cModelMaterial::kHasDepth);
        }
    } else if (!fading) {
        subLayer = kSubLayerTranslucent;
        key = translucentKey(mat.sortBias + distance, mat.sortOffset);
        bool movedBack = false;
        if (sw44) {
            if (category != 0) {
                subLayer = kSubLayerCategory, key = dKey, movedBack = true;
            } else if ((model.modelFlags & cModelBase::kModelStencilWrite) && !(mat.renderFlags & 0x80000u)) {
                subLayer = kSubLayerOpaque, key = dKey, movedBack = true;
            }
        }
        depthTranslucent = !movedBack && mat.depthPass && (mat.renderFlags & cModelMaterial::kOption4And10);
    } else {
        subLayer = kSubLayerTranslucent;
        key = translucentKey(mat.sortBias + distance, mat.sortOffset + 1024);
    }
    registerWork(1, subLayer, key, &mainCallback, item);
    const bool early = (model.drawFlags & cModelBase::kDrawClassFlag) || (m & kModeEveryModelEarly);
    if (testRenderSwitch(kSwitchLayer0) && early &&
        ((m & kModeLateEarly) || subLayer <= 80))
        registerWork(0, subLayer, key, &mainCallback, item);
    if (depthOpaque || depthTranslucent) {
        const bool player = (static_cast<cObj&>(model).objectId & 0xFFFF0000u) == 0x10000u;
        registerWork(1, player ? kSubLayerDepthPlayer : kSubLayerDepth, dKey, &depthCallback, item);
        registerWork(1, kSubLayerDepthEarly, dKey, &depthCallback, item);
    }
    if (testRenderSwitch(kSwitchVelocity) && mat.velocityPass) {
        if (testRenderSwitch(kSwitchRefreshPrevious)) model.palette.refreshPreviousTextures();
        registerWork(1, kSubLayerVelocity, dKey, &velocityCallback, item);
    }
}

void submitShadow(cModel& model, ModelDrawRecord& r, uint32_t sKey)
{
    const ModelHooks& h = modelHooks();
    if (!h.getCascadeSubLayer) return;
    for (int32_t cascade = 3; cascade >= 0; --cascade) {
        if (model.visibility.cascadeMask & (1u << cascade)) continue;
        uint32_t subLayer = 0;
        if (!h.getCascadeSubLayer(uint32_t(cascade), &subLayer)) continue;
        registerWork(1, subLayer, sKey, &shadowCallback, &r.item);
    }
}

}  // namespace

void submitPrepared(cModel& model, uint32_t frameFlags)
{
    prepare(model, frameFlags);
    buildRecords(model);
}

void submit(cModel& model, uint32_t frameFlags, const uint8_t*)
{
    ModelDrawState* state = drawState(model);
    if (!state) return;
    if (model.modelFlags & cModelBase::kModelCulled) {
        freeQueries(*state);
        return;
    }
    submitPrepared(model, frameFlags);
    if (model.drawFlags & kDrawHidden) return;
    if (model.drawFlags & cModelBase::kDrawRadarLayer) {
        for (uint32_t i = 0; i < state->count; ++i)
            if (state->records[i].kind != ModelDrawRecord::kNotDrawn)
                registerWork(1, kSubLayerRadar, 0, &mainCallback, &state->records[i].item);
        return;
    }
    if (model.specialDrawMode == 0 || model.specialDrawMode == 1) {
        const uint32_t base = model.specialDrawMode == 0 ? 2u : 4u;
        for (uint32_t i = 0; i < state->count; ++i) {
            ModelDrawRecord& r = state->records[i];
            if (r.kind == ModelDrawRecord::kNotDrawn) continue;
            registerWork(1, base + (r.kind == ModelDrawRecord::kTranslucent ? 1 : 0), 0, &mainCallback, &r.item);
        }
        return;
    }
    if (model.specialDrawMode != 0xFF) return;
    float p[4];
    worldPosition(model, p);
    const float d = planeDistance(gView.depthPlane, p);
    const uint32_t dKey = depthKey(d, (model.drawFlags & kDrawNoFarBit) != 0);
    uint32_t sKey = 0;
    const ModelHooks& h = modelHooks();
    float origin[4], direction[4], nearDistance = 0.0f, farDistance = 0.0f;
    if (h.getShadowSetup && h.getShadowSetup(origin, direction, &nearDistance, &farDistance)) {
        const float s = (p[0] - origin[0]) * direction[0] + (p[1] - origin[1]) * direction[1] +
                        (p[2] - origin[2]) * direction[2];
        sKey = shadowKey(s, nearDistance, farDistance);
    }
    const float dx = p[0] - gView.cameraPosition[0], dy = p[1] - gView.cameraPosition[1],
                dz = p[2] - gView.cameraPosition[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const bool sw44 = testRenderSwitch(kSwitchCategory);
    for (uint32_t i = 0; i < state->count; ++i) {
        ModelDrawRecord& r = state->records[i];
        cModelMaterial& mat = *r.item.material;
        if (i == 0) {
            if (mat.category != 0 && sw44) model.drawFlags |= kDrawSpecialFirst;
            else model.drawFlags &= ~kDrawSpecialFirst;
        }
        const bool drawn = r.kind != ModelDrawRecord::kNotDrawn;
        if (drawn && mat.category != 0) {
            const bool inside = h.testPointInPlayerSpheres && h.testPointInPlayerSpheres(p, 0, 0.0f);
            if (inside) mat.category |= 0xF0000000u;
            else mat.category &= 0x0FFFFFFFu;
        }
        if (drawn) submitMain(model, r, distance, dKey);
        if (r.shadow) submitShadow(model, r, sKey);
    }
}

void drawRun(const ModelDrawItem& item, bool previous)
{
    if (!item.context || !item.context->geometry || !item.material) return;
    const cModelGeometry& g = *item.context->geometry;
    const cModel& model = *item.context->model;
    if (item.material->renderFlags & cModelMaterial::kSkinned) {
        cModelPalette::DrawBoneMap map{};
        if (model.palette.getBoneMapForDrawing(item.boneMap, &map)) {
            setBonePalette(&map.current[0][0], map.count);
            if (previous && map.previous) setSecondBonePalette(&map.previous[0][0], map.count);
        }
    }
    if (uint64_t(item.firstBatch) + item.batchCount > g.batchCount) return;
    const uint32_t type = (g.strip & 1) ? kPrimitiveStrip : kPrimitiveList;
    int64_t group = -1;
    for (uint32_t b = item.firstBatch; b < item.firstBatch + item.batchCount; ++b) {
        const ModelBatch& batch = g.batches[b];
        if (batch.group >= g.groupCount) continue;
        if (int64_t(batch.group) != group) {
            group = batch.group;
            cModelVertexGroup& vg = g.groups[batch.group];
            for (uint32_t s = 0; s < 3; ++s) Hw::setStreamSource(s, &vg.streams[s]);
            Hw::setIndices(&vg.indices);
        }
        const uint32_t primitives = type == kPrimitiveStrip ? (batch.indexCount >= 2 ? batch.indexCount - 2 : 0)
                                                            : batch.indexCount / 3;
        const uint32_t desc[6] = {type, batch.baseVertex, primitives, 0, batch.vertexCount, batch.firstIndex};
        Hw::drawIndexedDesc(desc);
    }
}

void mainCallback(Hw::_OT_INFO*, void* argument)
{
    const auto& item = *static_cast<const ModelDrawItem*>(argument);
    if (!item.context || !item.material) return;
    const ModelDrawState& ctx = *item.context;
    const cModelMaterial& mat = *item.material;
    const uint32_t m = modes();
    const bool deferred = (m & kModeDeferred) != 0;
    setLightConstants(item, deferred);
    Hw::setAlphaBlendEnable(0);
    Hw::disableSrgbWrite();
    bool blending = false;
    if (item.blendMode >= 0) {
        uint32_t f[3];
        blendFunctionOfMode(item.blendMode, f);
        Hw::setAlphaBlendEnable(1);
        Hw::setBlendFunc(f[0], f[1], f[2]);
        blending = true;
    }
    setWorldConstants(item, true);
    if (deferred) {
        const float c[4] = {gView.lightScale[0] * -1.6f, gView.lightScale[1] * 1.6f, gView.lightScale[2], 0.0f};
        writeVertex(184, c);
        writePixel(184, c);
    }
    const bool stencilWrite = ctx.option400000 && !(m & kModeSecond) && mat.category < 0x10000000u;
    Hw::setStencilOp(Hw::kStencilKeep, Hw::kStencilKeep, stencilWrite ? kStencilReplace : Hw::kStencilKeep);
    Hw::setZEnable((mat.renderFlags & cModelMaterial::kZTest) ? 1 : 0);
    const bool zWrite = (mat.renderFlags & cModelMaterial::kZWrite) && !(mat.setting && mat.setting->option(21));
    Hw::setZWriteEnable(zWrite ? 1 : 0);
    const float rate[4] = {mat.preparedDrawRate, 0.0f, 0.0f, 0.0f};
    writePixel(180, rate);
    if (item.part) {
        const float pos[4] = {item.part->position.x, item.part->position.y, item.part->position.z,
                              item.part->position.w};
        const float scale[4] = {item.part->scale.x - 1.0f, item.part->scale.y - 1.0f, item.part->scale.z - 1.0f,
                                item.part->scale.w - 1.0f};
        writePixel(181, pos);
        writePixel(182, scale);
    } else {
        writePixel(181, gView.defaultPartVector);
    }
    const bool stencilTest = ctx.stencilReference >= 0;
    if (stencilTest) {
        Hw::setStencilMode(1);
        Hw::setStencilFunc(kCmpEqual, uint32_t(ctx.stencilReference), uint32_t(ctx.stencilReference));
    }
    Hw::setCullMode(mat.preparedCullMode);
    if (testRenderSwitch(kSwitchAlphaAdd)) {
        Hw::setAlphaWriteEnable(1);
        Hw::setSeparateAlphaBlendEnable(1);
        Hw::setBlendFuncAlpha(kSrcAlpha, kOne, kAdd);
    } else if ((deferred && (m & kModeAlphaPass))) {
        Hw::setAlphaWriteEnable(1);
        Hw::setSeparateAlphaBlendEnable(1);
        Hw::setBlendFuncAlpha(kZero, kInvSrcAlpha, kAdd);
    } else if ((mat.renderFlags & cModelMaterial::kFlag2000) || (ctx.word & 0x2000u)) {
        Hw::setAlphaWriteEnable(1);
        Hw::setBlendFuncAlpha(kSrcAlpha, kInvSrcAlpha, kAdd);
    } else if (m & kModeAlphaPass) {
        Hw::setAlphaWriteEnable(1);
        Hw::setSeparateAlphaBlendEnable(1);
        Hw::setBlendFuncAlpha(kZero, kInvSrcAlpha, kAdd);
    } else {
        Hw::setAlphaWriteEnable((m & kModeNoAlpha) ? 0 : 1);
        if (mat.setting && mat.setting->option(11)) {
            if (!blending) Hw::setBlendFunc(kOne, kZero, kAdd);
            Hw::setSeparateAlphaBlendEnable(1);
            Hw::setBlendFuncAlpha(kZero, kZero, kMin);
        }
    }
    float parameter[4] = {100.0f, 0.0f, 0.0f, 0.0f};
    if (item.parameterIndex >= 0 && item.parameterIndex < item.parameterCount && item.parameters)
        parameter[0] = item.parameters[item.parameterIndex];
    const_cast<ModelDrawState&>(ctx).shader.vectors[8].x = parameter[0];
    bool ready = true;
    if (mat.setting) ready = mat.setting->apply(&ctx.shader, item.mesh ? item.mesh->colour : nullptr, &mat.block);
    if (ready) drawRun(item, false);
    if (stencilTest) Hw::setStencilMode(0);
}

void depthCallback(Hw::_OT_INFO*, void* argument)
{
    const auto& item = *static_cast<const ModelDrawItem*>(argument);
    if (!item.context || !item.material || !item.material->depthPass) return;
    setWorldConstants(item, true);
    if (item.query >= 0) Hw::OcclusionQueryManager::begin(item.query);
    if (item.material->depthPass->apply(&item.context->shader, nullptr, &item.material->block)) drawRun(item, false);
    if (item.query >= 0) Hw::OcclusionQueryManager::end(item.query);
}

void shadowCallback(Hw::_OT_INFO*, void* argument)
{
    const auto& item = *static_cast<const ModelDrawItem*>(argument);
    if (!item.context || !item.material || !item.material->shadowPass) return;
    setWorldConstants(item, false);
    if (item.material->shadowPass->apply(&item.context->shader, nullptr, &item.material->block))
        drawRun(item, false);
}

void velocityCallback(Hw::_OT_INFO*, void* argument)
{
    const auto& item = *static_cast<const ModelDrawItem*>(argument);
    if (!item.context || !item.material || !item.material->velocityPass) return;
    setWorldConstants(item, true);
    const bool deferred = (modes() & kModeDeferred) != 0;
    const bool twoSlots = deferred || testRenderSwitch(kSwitchVelocity);
    if (twoSlots) {
        const float c[4] = {gView.lightScale[0] * -1.6f, gView.lightScale[1] * 1.6f, gView.lightScale[2], 0.0f};
        writeVertex(184, c);
        writePixel(184, c);
        const cModelPalette& palette = item.context->model->palette;
        const uint32_t slot = palette.filledSlots >= 2 ? (palette.currentSlot ^ 1u) & 1u : palette.currentSlot & 1u;
        writeVertex(185, &palette.worldSlots[slot].m[0][0], 16);
    }
    if (item.material->velocityPass->apply(&item.context->shader, nullptr, &item.material->block))
        drawRun(item, twoSlots);
}

void stencilCallback(Hw::_OT_INFO*, void* argument)
{
    const auto& item = *static_cast<const ModelDrawItem*>(argument);
    if (!item.context || !item.material) return;
    Hw::setZEnable(1);
    Hw::setAlphaBlendEnable(0);
    Hw::setBlendFunc(kSrcAlpha, kOne, kAdd);
    drawRun(item, false);
    Hw::setZFunc(Hw::kCmpLessEqual);
}

}  // namespace ModelDraw
