#include "object/ScrObj.h"

#include <cstdio>

#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ObjSetup.h"
#include "system/file/FilePackage.h"
#include "system/hash/NameHash.h"

namespace {

const Hw::cFilePackage* commonPackage()
{
    const ModelHooks& hooks = modelHooks();
    return hooks.commonPackage ? hooks.commonPackage() : nullptr;
}

ObjModelFiles dummyTextures()
{
    ObjModelFiles files;
    if (const Hw::cFilePackage* common = commonPackage()) findDummyTextures(*common, files);
    return files;
}

}  // namespace

const ObjClassInfo cScrObj::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo* cScrObj::getClassInfo() const { return &kClassInfo; }

bool cScrObj::setupModel()
{
    takeSystemGroup();
    const ObjModelFiles textures = dummyTextures();
    const cModelData* data = cModelDataManager::getModelData(modelImageOverride, modelImageOverrideSize);
    if (data == nullptr) return false;
    if (!buildModel(data, textures.images())) return false;
    colourOverride[3] = 0.0f;
    setMeshesHidden(true);
    const ModelHooks& hooks = modelHooks();
    const uint32_t mode = hooks.graphicsModeWord ? hooks.graphicsModeWord() : 0;
    setShadowCast(((mode >> 8) & 0xF) == 0xE);
    return true;
}

void cScrObj::setScroll(const float vector[4])
{
    for (int i = 0; i < 4; ++i) scroll[i] = vector[i];
    scrolling = true;
    requestStateChange(kScrollGroup);
}

void cScrObj::setGroupName(const char* text)
{
    std::snprintf(groupName, sizeof(groupName), "%s", text != nullptr ? text : "");
    sceneryManager::getVisibilityMask(NameHash(groupName), &visibility);
}

void cScrObj::postUpdate()
{
    if (!scrolling) return;
    const float rate = getRate();
    const float step = rate * (rate / 60.0f);
    angles.x += scroll[0] * step;
    angles.y += scroll[1] * step;
    angles.z += scroll[2] * step;
    requestPartsUpdate();
}

void cScrObj::lastUpdate()
{
    if (sceneryManager::isShown(visibility))
        objectFlags &= ~kObjHidden;
    else
        objectFlags |= kObjHidden;
}

const ObjClassInfo cLightVolumeObj::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo* cLightVolumeObj::getClassInfo() const { return &kClassInfo; }

bool cLightVolumeObj::setupModel()
{
    if (objectId < 0x41000 || objectId > 0x41008) return false;
    const Hw::cFilePackage* common = commonPackage();
    if (common == nullptr) return false;
    char name[16];
    std::snprintf(name, sizeof(name), "et100%u.wmb", objectId - 0x41000);
    const cModelData* data =
        cModelDataManager::getModelData(common->findFileDataAny(name), common->findFileSizeAny(name));
    if (data == nullptr) return false;
    const ObjModelFiles textures = dummyTextures();
    objectFlags &= ~kObjNoModel;
    if (!buildModel(data, textures.images())) return false;
    colourOverride[3] = 0.0f;
    switch (objectId) {
    case 0x41004: shapeNumber = 1; break;
    case 0x41005: shapeNumber = 2; break;
    case 0x41006: shapeNumber = 3; break;
    case 0x41007: shapeNumber = 4; break;
    default: shapeNumber = 0; break;
    }
    return true;
}
