// The model's meshes and materials: creation and release, the model-wide
// and per-mesh operations actors use to change how a model looks, the
// drawing steps of the set-up's end, and copying draw state.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "model/ModelData.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"

namespace {

template <class F>
void forEachMaterial(cModelBase& model, F f)
{
    for (uint32_t m = 0; model.materials != nullptr && m < model.materialCount; ++m) f(model.materials[m]);
}

template <class F>
void forEachMeshMaterial(cModelBase& model, uint32_t mesh, F f)
{
    if (model.meshes == nullptr || mesh >= model.meshCount) return;
    cMesh& m = model.meshes[mesh];
    for (uint32_t i = 0; i < m.materialCount; ++i) f(*m.materials[i]);
}

void setFlag(cModelMaterial& m, uint32_t flag, bool on) { m.renderFlags = on ? m.renderFlags | flag : m.renderFlags & ~flag; }

void setShadowCastOf(cModelMaterial& m, bool on)
{
    if (m.record != nullptr && (m.record->flags & cModelMaterial::kRecordCanCast))
        setFlag(m, cModelMaterial::kCastsShadow, on);
}

// An array of `count` objects each set up by `setup` (object, index);
// null with `ok` false when the count does not fit a 16-bit count, the
// allocation fails or a set-up fails.
template <class T, class Setup>
T* buildArray(uint32_t count, bool& ok, Setup setup)
{
    ok = count <= 0xFFFF;
    if (!ok || count == 0) return nullptr;
    T* made = new (std::nothrow) T[count];
    ok = made != nullptr;
    for (uint32_t i = 0; ok && i < count; ++i) ok = setup(made[i], i);
    if (!ok) {
        delete[] made;
        made = nullptr;
    }
    return made;
}

}  // namespace

bool cModelBase::createMaterials(const cModelData* data)
{
    // The meshes point into the materials: both go.
    releaseMeshesAndMaterials();
    if (data == nullptr) return true;
    bool ok = true;
    materials = buildArray<cModelMaterial>(data->materialCount, ok,
                                           [&](cModelMaterial& m, uint32_t i) { return m.setup(*data, i); });
    if (materials != nullptr) materialCount = uint16_t(data->materialCount);
    return ok;
}

bool cModelBase::createMeshes(const cModelData* data)
{
    delete[] meshes;
    meshes = nullptr;
    meshCount = 0;
    if (data == nullptr) return true;
    bool ok = true;
    meshes = buildArray<cMesh>(data->meshCount, ok, [&](cMesh& m, uint32_t i) {
        return m.setup(data->getMesh(int32_t(i)), materials, materialCount);
    });
    if (meshes != nullptr) meshCount = uint16_t(data->meshCount);
    return ok;
}

void cModelBase::releaseMeshesAndMaterials()
{
    delete[] meshes;
    meshes = nullptr;
    meshCount = 0;
    delete[] materials;
    materials = nullptr;
    materialCount = 0;
}

bool cModelBase::finishDrawingSetup(uint32_t objectId)
{
    // 1. Cull modes by the parity of the negative scale components.
    const int negatives = (scale.x < 0.0f) + (scale.y < 0.0f) + (scale.z < 0.0f);
    setMirrored(negatives % 2 == 1);
    // 2. Meshes with an option-20 material carry themselves on parts 0x4A0...
    int32_t part = kMeshPartBase;
    for (uint32_t m = 0; meshes != nullptr && m < meshCount; ++m) {
        cMesh& mesh = meshes[m];
        bool takes = false;
        for (uint32_t i = 0; i < mesh.materialCount; ++i)
            if (mesh.materials[i]->renderFlags & cModelMaterial::kOption20) takes = true;
        if (takes) mesh.carryingPart = getParts(part++);
    }
    // 3.-5. Option 25, categories, the class flag.
    if (anyMaterialHasOption(25)) drawFlags |= kDrawOption25;
    const uint32_t category = materialCategoryOfObjId(objectId);
    forEachMaterial(*this, [&](cModelMaterial& m) { m.category = category; });
    const uint32_t cls = objectId & 0xF0000u;
    if (cls == 0x10000u || cls == 0x20000u || cls == 0x30000u || cls == 0x60000u) drawFlags |= kDrawClassFlag;
    // 6. The animated parameters.
    if (auto* model = dynamic_cast<cModel*>(this); model != nullptr && modelData != nullptr &&
                                                   modelData->animatedParameterCount > 0) {
        delete[] model->animatedParameters;
        model->animatedParameters = new (std::nothrow) float[modelData->animatedParameterCount]();
        if (model->animatedParameters == nullptr) {
            model->animatedParameterCount = 0;
            return false;
        }
        model->animatedParameterCount = int32_t(modelData->animatedParameterCount);
    }
    return true;
}

void cModelBase::setMeshesHidden(bool hide)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { m.drawRate = hide ? 0.0f : 1.0f; });
}

void cModelBase::setMeshScale(float s)
{
    for (uint32_t m = 0; meshes != nullptr && m < meshCount; ++m) {
        float* scale = meshes[m].scale;
        scale[0] = scale[1] = scale[2] = s;
        scale[3] = 1.0f;
    }
}

void cModelBase::hideMesh(uint32_t mesh, bool hide)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) { m.drawRate = hide ? 0.0f : 1.0f; });
}

uint32_t cModelBase::meshListSize(uint32_t mesh) const
{
    if (meshes == nullptr || mesh >= meshCount || meshes[mesh].record == nullptr) return 0;
    const ModelMesh& r = *meshes[mesh].record;
    return std::max(r.lists[0].count, r.lists[1].count);
}

uint32_t cModelBase::listSizeOfMeshes(const uint8_t* selection, uint32_t count) const
{
    if (selection == nullptr || count > meshCount) return 0;
    uint32_t sum = 0;
    for (uint32_t m = 0; m < count; ++m)
        if (selection[m]) sum += meshListSize(m);
    return sum;
}

float cModelBase::getBoundingRadius() const
{
    if (modelData == nullptr) return -1.0f;
    float largest = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const float* row = worldMatrix.m[r];
        largest = std::max(largest, std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]));
    }
    return modelData->radius * largest;
}

// ---- model-wide material operations ----------------------------------------------------

void cModelBase::setMirrored(bool mirrored)
{
    forEachMaterial(*this, [&](cModelMaterial& m) {
        m.cullMode = (m.renderFlags & cModelMaterial::kNoCulling) ? cModelMaterial::kCullNone
                     : mirrored                                   ? cModelMaterial::kCullClockwise
                                                                  : cModelMaterial::kCullCounterClockwise;
    });
}

void cModelBase::setBlendMode(uint32_t mode)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { m.blendMode = mode; });
}

void cModelBase::setMaterialFlag(uint32_t flag, bool on)
{
    if (flag != cModelMaterial::kFlag2000 && flag != cModelMaterial::kFlag4000 && flag != cModelMaterial::kHasDepth)
        return;
    forEachMaterial(*this, [&](cModelMaterial& m) { setFlag(m, flag, on); });
}

void cModelBase::setSpecialPass(uint32_t n)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { m.specialPass = n; });
}
void cModelBase::setSortOffset(int32_t offset)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { m.sortOffset = offset; });
}
void cModelBase::setSortBias(float bias)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { m.sortBias = bias; });
}
void cModelBase::setParameterFloat1(float f)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { m.parameterFloat1 = f; });
}
void cModelBase::setParameterFloat2(float f)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { m.parameterFloat2 = f; });
}
void cModelBase::setShadowCast(bool on)
{
    forEachMaterial(*this, [&](cModelMaterial& m) { setShadowCastOf(m, on); });
}

void cModelBase::markSlicingMaterials(uint32_t which, bool on)
{
    const uint32_t flag = which != 0 ? cModelMaterial::kSlicing1 : cModelMaterial::kSlicing0;
    forEachMaterial(*this, [&](cModelMaterial& m) {
        if (m.record != nullptr && m.record->slicingMark) setFlag(m, flag, on);
    });
}

bool cModelBase::anyMaterialHasOption(uint32_t n) const
{
    for (uint32_t m = 0; materials != nullptr && m < materialCount; ++m)
        if (materials[m].hasOption(n)) return true;
    return false;
}

void cModelBase::drawOnRadarLayer()
{
    forEachMaterial(*this, [&](cModelMaterial& m) {
        m.renderFlags &= ~(cModelMaterial::kZTest | cModelMaterial::kHasDepth);
    });
    if (auto* model = dynamic_cast<cModel*>(this)) {
        model->lightCategory = 6;
        model->partsMarkedForRadar = true;
    }
    drawFlags |= kDrawRadarLayer;
}

void cModelBase::setSpecialDrawMode(uint8_t mode)
{
    drawFlags &= ~kDrawFlag2;
    if (auto* model = dynamic_cast<cModel*>(this)) {
        std::fill(std::begin(model->lightColour), std::end(model->lightColour), 1.0f);
        model->specialDrawMode = mode;
        model->lightLevels = uint8_t(7 - mode);
    }
    lod.lostDistance = 0.0f;
}

bool cModelBase::getMeshWorldBox(uint32_t mesh, float min[4], float max[4]) const
{
    if (meshes == nullptr || mesh >= meshCount || meshes[mesh].record == nullptr) return false;
    const ModelMesh& r = *meshes[mesh].record;
    const Hw::cMatrix& w = selectedPart ? selectedPart->worldMatrix : worldMatrix;
    float c[3], e[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = (r.max[k] + r.min[k]) * 0.5f;
        e[k] = (r.max[k] - r.min[k]) * 0.5f;
    }
    for (int k = 0; k < 3; ++k) {
        const float centre = c[0] * w.m[0][k] + c[1] * w.m[1][k] + c[2] * w.m[2][k] + w.m[3][k];
        // The largest absolute component of the three transformed half-axes.
        float half = 0.0f;
        for (int i = 0; i < 3; ++i) half = std::max(half, std::fabs(e[i] * w.m[i][k]));
        min[k] = centre - half;
        max[k] = centre + half;
    }
    min[3] = max[3] = 1.0f;
    return true;
}

// ---- per-mesh material operations -------------------------------------------------------

void cModelBase::setMeshFlag2000(uint32_t mesh, bool on)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) { setFlag(m, cModelMaterial::kFlag2000, on); });
}
void cModelBase::setMeshSortOffset(uint32_t mesh, int32_t offset)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) { m.sortOffset = offset; });
}
void cModelBase::setMeshShadowCast(uint32_t mesh, bool on)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) { setShadowCastOf(m, on); });
}
void cModelBase::setMeshParameterFloats(uint32_t mesh, float f1, float f2)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) {
        m.parameterFloat1 = f1;
        m.parameterFloat2 = f2;
    });
}
void cModelBase::setMeshUvAnimationPair(uint32_t mesh, float a, float b)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) {
        m.uvAnimation[3] = a;
        m.uvAnimation[7] = b;
    });
}
void cModelBase::setMeshStateColour(uint32_t mesh, float r, float g, float b, float a, float x, float y, float z)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) {
        const float values[8] = {r, g, b, a, x, y, z, a};
        std::copy(values, values + 8, m.state);
    });
}
void cModelBase::setMeshStatePair(uint32_t mesh, uint32_t w0, uint32_t w1)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) {
        m.statePair[0] = w0;
        m.statePair[1] = w1;
    });
}
bool cModelBase::setMeshOverride(uint32_t mesh, uint32_t kind, const MaterialTextureList* list, uint32_t index)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) { m.setOverride(kind, list, index); });
    return true;
}
void cModelBase::setMeshEnvironmentEntry(uint32_t mesh, int32_t entry)
{
    forEachMeshMaterial(*this, mesh, [&](cModelMaterial& m) { m.setEnvironmentEntry(entry); });
}

void cModelBase::setAreaTextures(const MaterialTextureList* list)
{
    areaTextures = list;
    forEachMaterial(*this, [&](cModelMaterial& m) {
        if (m.areaMap < 0) return;
        if (list != nullptr && uint32_t(m.areaMap) < list->count)
            m.setOverride(cModelMaterial::kAreaOverrideKind, list, uint32_t(m.areaMap));
        else m.clearOverride(cModelMaterial::kAreaOverrideKind);
    });
}

// ---- per frame ---------------------------------------------------------------------------

void cModelBase::prepareMaterials(float timeStep, const ShaderDrawContext* context)
{
    const bool flag10 = (modelFlags & kModelFlag10) != 0;
    forEachMaterial(*this, [&](cModelMaterial& m) { m.prepare(timeStep, flag10, context); });
}

void cModelBase::updateMeshColours(float rate, const float* tintTable, uint32_t tintCount)
{
    const float* own = tintTable != nullptr && tintIndex < tintCount ? tintTable + size_t(tintIndex) * 12 : nullptr;
    const float* fixed =
        tintTable != nullptr && cMesh::kFixedTintEntry < tintCount ? tintTable + size_t(cMesh::kFixedTintEntry) * 12
                                                                    : nullptr;
    for (uint32_t m = 0; meshes != nullptr && m < meshCount; ++m) {
        cMesh& mesh = meshes[m];
        const float* entry = (mesh.flags & cMesh::kFixedTint) ? fixed : (drawFlags & kDrawRadarLayer) ? nullptr : own;
        mesh.updateColour(rate, entry);
    }
}

bool cModel::copyDrawState(const cModel& other)
{
    if (modelData == nullptr || modelData != other.modelData || partsCount() != other.partsCount()) return false;
    worldMatrix = other.worldMatrix;
    modelMatrix = other.modelMatrix;
    copyPartsMatricesFrom(other);
    for (uint32_t m = 0; meshes != nullptr && m < meshCount; ++m) {
        const char* name = meshes[m].name();
        for (uint32_t o = 0; name != nullptr && other.meshes != nullptr && o < other.meshCount; ++o) {
            const char* theirs = other.meshes[o].name();
            if (theirs != nullptr && std::strcmp(name, theirs) == 0) {
                std::copy(std::begin(other.meshes[o].baseColour), std::end(other.meshes[o].baseColour),
                          meshes[m].baseColour);
                std::copy(std::begin(other.meshes[o].baseTint), std::end(other.meshes[o].baseTint),
                          meshes[m].baseTint);
                break;
            }
        }
    }
    for (uint32_t m = 0; materials != nullptr && other.materials != nullptr && m < materialCount &&
                         m < other.materialCount;
         ++m) {
        materials[m].drawRate = other.materials[m].drawRate;
        std::copy(std::begin(other.materials[m].state), std::end(other.materials[m].state), materials[m].state);
    }
    eventLight = other.eventLight;
    tintIndex = other.tintIndex;
    std::copy(std::begin(other.lightColour), std::end(other.lightColour), lightColour);
    constexpr uint32_t kCopied = 0x1000000u | 0x400000u;
    modelFlags = (modelFlags & ~kCopied) | (other.modelFlags & kCopied);
    drawRate = other.drawRate;
    fadeTargetRate = other.fadeTargetRate;
    const int32_t n = std::min(animatedParameterCount, other.animatedParameterCount);
    if (animatedParameters != nullptr && other.animatedParameters != nullptr && n > 0)
        std::copy(other.animatedParameters, other.animatedParameters + n, animatedParameters);
    modelFlags |= kModelMatricesChanged;
    if (other.drawRate < 1.0f) modelFlags |= kModelFadeAllowed;
    return true;
}

// ---- the settings manager's model-walking forms ---------------------------------------------

namespace {

bool isWaterShaderName(const char* name)
{
    return name != nullptr && (name[0] == 'W' || name[0] == 'w') && name[1] == 't';
}

uint32_t recordWord(const void* record, uint32_t i)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + i * 4, 4);
    return v;
}

bool modelSkinned(const cModelBase& model)
{
    return model.modelData != nullptr && model.modelData->isSkinned();
}

// The shader name of a material's setting: a scenery setting's own, else
// the name of the list entry that holds it.
const char* shaderNameOf(const cShaderSetting* setting)
{
    if (setting == nullptr) return nullptr;
    const char* own = setting->shaderName();
    return own != nullptr && own[0] != '\0' ? own : findShaderNameOfSetting(setting);
}

}  // namespace

bool applySettingToMaterials(cModelBase* model, cShaderSetting* setting)
{
    if (model == nullptr || setting == nullptr) return false;
    forEachMaterial(*model, [&](cModelMaterial& m) { m.changeSetting(setting); });
    return true;
}

bool applyWaterSettingToMaterial(cModelMaterial& m, cShaderSetting* setting, uint32_t word3, float value)
{
    if (setting == nullptr || !isWaterShaderName(shaderNameOf(m.setting))) return false;
    m.changeSetting(setting);
    m.waterWord = word3;
    m.waterValue = value;
    return true;
}

bool applyWaterSettingToMaterials(cModelBase* model, cShaderSetting* setting, uint32_t word3, float value)
{
    if (model == nullptr || setting == nullptr) return false;
    for (uint32_t i = 0; model->materials != nullptr && i < model->materialCount; ++i)
        if (!applyWaterSettingToMaterial(model->materials[i], setting, word3, value)) return false;
    return true;
}

bool applyVfxSetting(cModelBase* model, const void* record)
{
    if (model == nullptr || record == nullptr) return false;
    return applySettingToMaterials(
        model, g_ShaderSettingManager.findVfxSetting(static_cast<const uint32_t*>(record), modelSkinned(*model)));
}

bool applyWtrSetting(cModelBase* model, const void* record, float value)
{
    if (model == nullptr || record == nullptr) return false;
    return applyWaterSettingToMaterials(
        model, g_ShaderSettingManager.findWtrSetting(static_cast<const uint32_t*>(record), modelSkinned(*model)),
        recordWord(record, 3), value);
}
