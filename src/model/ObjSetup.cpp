#include "model/SceneModelSystem.h"
#include "model/ObjSetup.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelMaterial.h"
#include "model/ObjDataLoader.h"
#include "model/Obj.h"
#include "model/ObjId.h"
#include "model/PlacementParams.h"
#include "system/file/DebugPrint.h"
#include "system/file/FilePackage.h"
#include "system/math/Matrix.h"

namespace {

constexpr uint32_t kNoModelIds[] = {
    0x20010, 0x20140, 0x20142, 0x20144, 0x20150, 0x20152, 0x20160, 0x20170, 0x20030, 0x20033, 0x20035, 0x20040,
    0x20060, 0x20070, 0x20071, 0x20080, 0x20081, 0x20100, 0x20220, 0x20400, 0x20600, 0xf00d5, 0x2c140, 0x2c142,
    0x2c144, 0x2c150, 0x2c152, 0x2c160, 0x2c170, 0x2c030, 0x2c033, 0x2c035, 0x2c040, 0x2c060, 0x2c070, 0x2c071,
    0x2c080, 0x2c081, 0x2c100, 0x2c220, 0x28140, 0x28142, 0x28144, 0x28150, 0x28152, 0x28160, 0x28170, 0x28030,
    0x28033, 0x28035, 0x28040, 0x28060, 0x28070, 0x28071, 0x28080, 0x28081, 0x28220, 0x20130, 0x20131,
};
static_assert(std::size(kNoModelIds) == 59);

constexpr uint32_t kSlicingMaterialIds[] = {
    0x20141, 0x20143, 0x20145, 0x20161, 0x20151, 0x20153, 0x20171, 0x20110, 0x201b7, 0x20310,
    0x2c141, 0x2c143, 0x2c145, 0x2c161, 0x2c151, 0x2c153, 0x2c171, 0x2c110, 0x2c1b7, 0x2c310,
    0x28141, 0x28143, 0x28145, 0x28161, 0x28151, 0x28153, 0x28171, 0x20133,
};
static_assert(std::size(kSlicingMaterialIds) == 28);

template <class List>
bool contains(const List& list, uint32_t id)
{
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}
}  // namespace

bool isNoModelObjId(uint32_t id) { return contains(kNoModelIds, id); }
bool isSlicingMaterialObjId(uint32_t id) { return contains(kSlicingMaterialIds, id); }

void findDummyTextures(const Hw::cFilePackage& common, ObjModelFiles& files)
{
    const void* wta = common.findFileDataAny("dummy.wta");
    const void* wtp = common.findFileDataAny("dummy.wtp");
    files.dummyTextures = true;
    if (wta != nullptr && wtp != nullptr) {
        files.textureImage = wtp;
        files.textureImageSize = common.findFileSizeAny("dummy.wtp");
        files.textureTable = wta;
        files.textureTableSize = common.findFileSizeAny("dummy.wta");
    } else {
        files.textureImage = common.findFileDataAny("dummy.wtb");
        files.textureImageSize = common.findFileSizeAny("dummy.wtb");
        files.textureTable = nullptr;
        files.textureTableSize = 0;
    }
}

ObjModelFiles findObjModelFiles(const Hw::cFilePackage& package, const Hw::cFilePackage& common,
                                const void* modelOverride, uint32_t overrideSize)
{
    ObjModelFiles f;
    uint32_t wmbSize = 0, wtbSize = 0, wtaSize = 0, wtpSize = 0;
    const void* wmb = package.findFileDataByExtension("wmb", 0, &wmbSize);
    const void* wtb = package.findFileDataByExtension("wtb", 0, &wtbSize);
    const void* wta = package.findFileDataByExtension("wta", 0, &wtaSize);
    const void* wtp = package.findFileDataByExtension("wtp", 0, &wtpSize);
    f.param = package.findFileData("_param.bxm", 0);
    f.paramSize = f.param ? package.findFileSizeBySubstring("_param.bxm", 0) : 0;
    f.cutInfo = package.findFileDataAny("CutInfo.bxm");
    f.cutInfoSize = f.cutInfo ? package.findFileSizeAny("CutInfo.bxm") : 0;
    f.meshPattern = package.findFileDataInArchive(0, "meshPattern.bxm");
    if (wtb != nullptr) {
        f.textureImage = wtb;
        f.textureImageSize = wtbSize;
    } else if (wta != nullptr && wtp != nullptr) {
        f.textureImage = wtp;
        f.textureImageSize = wtpSize;
        f.textureTable = wta;
        f.textureTableSize = wtaSize;
    } else if (const void* dummy = common.findFileDataAny("dummy.wtb")) {
        f.textureImage = dummy;
        f.textureImageSize = common.findFileSizeAny("dummy.wtb");
        f.dummyTextures = true;
    } else {
        f.textureImage = common.findFileDataAny("dummy.wtp");
        f.textureImageSize = common.findFileSizeAny("dummy.wtp");
        f.textureTable = common.findFileDataAny("dummy.wta");
        f.textureTableSize = common.findFileSizeAny("dummy.wta");
        f.dummyTextures = true;
    }
    if (wmb != nullptr) {
        f.model = wmb;
        f.modelSize = wmbSize;
    } else if (modelOverride != nullptr) {
        f.model = modelOverride;
        f.modelSize = overrideSize;
    } else {
        f.model = common.findFileDataAny("dummy.wmb");
        f.modelSize = common.findFileSizeAny("dummy.wmb");
        f.dummyModel = true;
    }
    return f;
}

// ---- cObj --------------------------------------------------------------------------

void cObj::setFromCreateRecord(const ObjCreateRecord& record)
{
    creationFlags = record.creationFlags;
    creationWords[0] = record.creationWord1;
    creationWords[2] = record.creationWord3;
    creationWords[1] = record.creationWord2;
    modelMatrix = record.modelMatrix;
    MatrixInverse(&inverseModelMatrix, modelMatrix);
    position = {{record.position[0], record.position[1], record.position[2]}, 1.0f};
    angles = {{record.angles[0], record.angles[1], record.angles[2]}, 1.0f};
    scale = {{record.scale[0], record.scale[1], record.scale[2]}, 1.0f};
    modelImageOverride = record.modelImage;
    modelImageOverrideSize = record.modelImageSize;
    placementParams = record.placementParams;
    placementParamsSize = record.placementParamsSize;
}

void cObj::applySetInfo(const SetInfo& info)
{
    ObjCreateRecord record;
    record.creationFlags = creationFlags;
    record.creationWord1 = info.setWords[0];
    record.creationWord2 = info.setWords[1];
    record.creationWord3 = info.setWords[2];
    record.modelMatrix = info.worldMatrix;
    for (int i = 0; i < 3; ++i) {
        record.position[i] = info.position[i];
        record.angles[i] = info.rotation[i];
        record.scale[i] = info.scale[i];
    }
    record.modelImage = modelImageOverride;
    record.modelImageSize = modelImageOverrideSize;
    record.placementParams = info.properties;
    record.placementParamsSize = info.propertiesSize;
    setFromCreateRecord(record);
    angles.w = info.rotation[3];
}

bool cObj::applyPlacementParams()
{
    if (placementParams == nullptr) return true;
    const size_t size = placementParamsSize != 0 ? placementParamsSize : PlacementParams::kMaxLength;
    return PlacementParams::forEach(
        placementParams, size,
        [](const PlacementParams::Value& v, void* context) {
            auto* obj = static_cast<cObj*>(context);
            const bool hasMeshes = obj->meshCount > 0;
            switch (v.tag) {
            case 1: obj->setSceneName(v.value); break;
            case 2: obj->colourOverride[3] = 0.0f; break;
            case 64: obj->lightValue = uint8_t(v.value); break;
            case 66: obj->userByte = uint8_t(v.value); break;
            case 67: obj->setMeshScale(float(v.value) * 0.01f); break;
            case 128: obj->tintIndex = v.value; break;
            case 192:
                if (hasMeshes) obj->setShadowCast(v.value != 0);
                break;
            case 193:
                if (hasMeshes) obj->setMeshesHidden(v.value != 0);
                break;
            // Stage data relies on the tag alone disabling the object.
            case 194: obj->disable(); break;
            default: break;
            }
        },
        this);
}

void cObj::bindObject(uint32_t id, uint32_t flagsWord, uint32_t newDataId, int32_t newDataSub,
                      const Hw::cFilePackage& package)
{
    objectId = id;
    if (dataReferenced) cObjDataLoader::releaseDataRefs(dataId, dataSubId);
    creationFlags = flagsWord;
    dataId = newDataId;
    dataIdCopy = newDataId;
    dataSubId = newDataSub;
    dataBound = 1;
    filePackage = package;
    timer = 0.0f;
    frameWord = -1;
    cObjDataLoader::addDataRefs(dataId, dataSubId);
    dataReferenced = 1;
}

void cObj::unbindObject()
{
    if (dataReferenced) cObjDataLoader::releaseDataRefs(dataId, dataSubId);
    const ModelHooks& hooks = modelHooks();
    if (sceneNameHash != 0) SceneModelSystem::instance().removeNamedObject(this);
    if (hooks.releaseSystemGroup) hooks.releaseSystemGroup(this);
    systemGroupRecord = nullptr;
    dataReferenced = 0;
    entity = nullptr;
    dataBound = 0;
}

ModelBuildOptions cObj::makeBuildOptions(const cModelData* data, bool noModelOnEntry) const
{
    ModelBuildOptions o;
    o.noModel = noModelOnEntry || isNoModelObjId(objectId) || data == nullptr || data->meshCount < 1;
    const ModelHooks& hooks = modelHooks();
    if (hooks.currentModelColour) hooks.currentModelColour(o.colour);
    const uint32_t upper = objectId & 0xFFFF0000u;
    o.optionA = upper == 0x90000 || upper == 0xF0000 || upper == 0xD0000;
    o.optionB = !(upper == 0x90000 || upper == 0xA0000);
    o.optionC = o.optionA;
    o.optionD = (data == nullptr || data->animatedParameterCount == 0) && upper != 0x50000;
    o.optionE = objIdKind(objectId) == 0xE;
    return o;
}

void cObj::setKindCategories()
{
    if (objectFlags & kObjNoModel) return;
    switch (objIdKind(objectId)) {
    case 0x1: tintIndex = 12; break;
    case 0x2: tintIndex = 13; break;
    case 0x3: tintIndex = objectId < 0x30100 ? 12 : 13; break;
    case 0xA: tintIndex = 14; break;
    default: break;
    }
    // The light category follows the data: a part sharing its body's data
    // lights like the body.
    const uint32_t id = dataId;
    const uint32_t group = (id >> 12) & 0xF;
    const uint32_t low = id & 0xFFFF;
    switch (objIdKind(id)) {
    case 0x1: lightCategory = 0; break;
    case 0x2: lightCategory = 1; break;
    case 0x3: lightCategory = isPlayerWeaponObjId(id) ? 0 : 1; break;
    case 0x9: lightCategory = 3; break;
    case 0xA: lightCategory = 5; break;
    case 0xD:
        if (group == 5 || low == 0x401 || low == 0x402) lightCategory = 3;
        break;
    case 0xE:
        if (group == 5) lightCategory = 3;
        break;
    case 0xF:
        if (group == 5 || (low >= 0x400 && low <= 0x410) || low == 0x41A || (low >= 0xD40 && low <= 0xD42))
            lightCategory = 3;
        break;
    default: break;
    }
}

void cObj::decideStencilWrite()
{
    if (cutWork != nullptr) return;
    const uint32_t kind = objIdKind(objectId);
    const uint32_t low = objectId & 0xFFFF;
    bool set = false;
    if (kind == 0x2 && low != 0x91 && low != 0x221) {
        set = true;
    } else if (kind == 0x3 && low != 0x90) {
        set = true;
    }
    if (set) {
        const ModelHooks& hooks = modelHooks();
        if (hooks.isPlayerItemObjId && hooks.isPlayerItemObjId(objectId)) set = false;
    }
    if (set)
        modelFlags |= kModelStencilWrite;
    else
        modelFlags &= ~kModelStencilWrite;
}

// ---- model set-up and build --------------------------------------------------------

namespace {

// The shared serial counter objects take their frame word from: restarts at
// 16 once it has reached 0x0FFFFFFF.
std::atomic<uint32_t> gSceneSerial{16};
uint32_t nextSceneSerial(uint32_t step)
{
    uint32_t value = gSceneSerial.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t current = value >= 0x0FFFFFFFu ? 16u : value;
        if (gSceneSerial.compare_exchange_weak(value, current + step, std::memory_order_relaxed)) return current;
    }
}

const Hw::cFilePackage& commonPackage()
{
    static const Hw::cFilePackage kEmpty;
    const ModelHooks& hooks = modelHooks();
    const Hw::cFilePackage* p = hooks.commonPackage ? hooks.commonPackage() : nullptr;
    return p != nullptr ? *p : kEmpty;
}

}  // namespace

void cObj::takeSystemGroup()
{
    const ModelHooks& hooks = modelHooks();
    systemGroupRecord = hooks.acquireSystemGroup ? hooks.acquireSystemGroup(this) : nullptr;
    onSystemGroupChange(getSystemGroup());
}

bool cObj::setupModel()
{
    takeSystemGroup();
    if (objectId == kObjIdNull) return true;
    const ObjModelFiles f =
        findObjModelFiles(filePackage, commonPackage(), modelImageOverride, modelImageOverrideSize);
    loadMeshPattern(filePackage);
    const cModelData* data = cModelDataManager::getModelData(f.model, f.modelSize, f.cutInfo, f.cutInfoSize);
    if (data == nullptr) return false;
    objectFlags &= ~kObjNoModel;
    return buildModel(data, f.images());
}

bool cObj::buildModel(const cModelData* data, const ModelImages& images)
{
    const ModelBuildOptions options = makeBuildOptions(data, (objectFlags & kObjNoModel) != 0);
    objectFlags &= ~kObjNoModel;
    // The model build: textures, parts, skinning palette, materials and
    // meshes, level of detail, the parameter file and the drawing steps of
    // the set-up's end.
    releaseMeshesAndMaterials();
    releaseTextureSet();
    modelData = data;
    textureImage = images.textureImage;
    textureTable = images.textureTable;
    if (options.optionA) modelOption |= 0x2;
    // The materials resolve their texture ids while they are made: the
    // model's own set goes first. A malformed texture package leaves them
    // on placeholders.
    if (images.textureImage != nullptr)
        createTextureSet(images.textureImage, images.textureImageSize, images.textureTable, images.textureTableSize);
    const auto fail = [this] {
        releaseMeshesAndMaterials();
        releaseTextureSet();
        return false;
    };
    if (!createParts(data) || !createPalette(data) || !createMaterials(data) || !createMeshes(data)) return fail();
    lod.initialize(data);
    // A parameter file the reader refuses leaves the defaults.
    if (images.param != nullptr && !ModelLod::readModelParameters(*this, images.param, images.paramSize))
        Hw::debugPrint("model %08x: parameter file refused; defaults kept\n", objectId);
    if (!finishDrawingSetup(objectId)) return fail();
    if (objectId == 0x11011) setShadowCast(true);
    if (options.noModel) {
        objectFlags |= kObjNoModel;
        return true;
    }
    setMeshesHidden(objIdHasHighPrefix(objectId));
    switch (objIdKind(objectId)) {
    case 0x1: case 0x2: case 0xD: case 0xF: case 0xE: case 0x7: setMeshesHidden(true); break;
    default: break;
    }
    if (isSlicingMaterialObjId(objectId)) markSlicingMaterials(objectId == 0x20110 ? 1 : 0, true);
    if ((objectId & 0xFFFF0000u) == 0x90000u || objectId == 0xd5500)
        modelFlags |= kModelNoFarBit;
    else
        modelFlags &= ~kModelNoFarBit;
    if (objIdKind(dataId) == 0x6 && anyMaterialHasOption(24)) {
        lightCategory = 0;
        if (anyMaterialHasOption(14) && anyMaterialHasOption(20)) lightCategory = 4;
    }
    return true;
}

bool cObj::setupObject(const cModelData* data, const ModelImages& images, cObj* copySource)
{
    if (data == nullptr) {
        if (!setupModel()) return false;
    } else {
        takeSystemGroup();
        if (!buildModel(data, images)) return false;
    }
    if (copySource != nullptr) {
        if (data != nullptr) copyModelStateFrom(*copySource);
    } else {
        requestPartsUpdate();
        if (!(objectFlags & kObjNoModel)) setKindCategories();
        decideStencilWrite();
    }
    if (frameWord == -1) frameWord = int32_t(nextSceneSerial(1));
    return true;
}

bool cObj::setupModelFromImage(const void* image, uint32_t imageSize, const ModelImages& images,
                               const void* cutInfo, uint32_t cutInfoSize)
{
    const cModelData* data = cModelDataManager::getModelData(image, imageSize, cutInfo, cutInfoSize);
    if (data == nullptr) return false;
    objectFlags &= ~kObjNoModel;
    return buildModel(data, images);
}

void cObj::copyModelStateFrom(const cObj& source)
{
    if (!(objectFlags & kObjNoModel)) {
        dataId = source.dataId;
        dataSubId = source.dataSubId;
        dataIdCopy = source.dataIdCopy;
    }
    frameWord = source.frameWord;
    copyDrawState(source);
    userWords[0] = source.userWords[0];
    userWords[1] = source.userWords[1];
}

bool cObj::createCutWork()
{
    if (cutWork != nullptr || modelData == nullptr || (objectFlags & kObjNoModel) || !modelData->hasSlicing)
        return true;
    if (modelData->animatedParameterCount > 0 && getBoundingRadius() < 0.1f) return true;
    const ModelHooks& hooks = modelHooks();
    void* work = hooks.createCutWork ? hooks.createCutWork(this, modelData) : nullptr;
    if (work == nullptr) return false;
    cutWork = work;
    modelFlags |= kModelStencilWrite;
    if (creationFlags & 0x8) modelFlags &= ~kModelStencilWrite;
    return true;
}

bool cObj::setupEffects()
{
    const size_t size = placementParamsSize != 0 ? placementParamsSize : PlacementParams::kMaxLength;
    uint8_t bit = 0, pick = 0;
    if (placementParams != nullptr && PlacementParams::readBit(placementParams, size, 196, &bit) && bit != 0)
        return false;
    uint32_t variant = 0;
    if (placementParams != nullptr && PlacementParams::readBits2(placementParams, size, 160, &pick) && pick != 0)
        variant = pick + 49u;
    const ModelHooks& hooks = modelHooks();
    const uint32_t effectId = objectId == 0x7c0000 ? 0 : objectId;
    if (hooks.prepareEffectData == nullptr || !hooks.prepareEffectData(effectId, variant)) return false;
    if (effect != nullptr) return false;
    return hooks.createObjectEffect != nullptr && hooks.createObjectEffect(this, variant);
}
