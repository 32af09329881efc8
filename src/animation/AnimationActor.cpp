#include "animation/AnimationActor.h"

#include "system/file/FilePackage.h"
#include "system/objread/ObjReadSystem.h"

namespace AnimationActor {

namespace {
Services gServices;
}

void setServices(const Services& services) { gServices = services; }
const Services& services() { return gServices; }

void installServices(const Services& part)
{
    auto take = [](auto& to, auto from) {
        if (from) to = from;
    };
    take(gServices.getObj, part.getObj);
    take(gServices.getTimeRate, part.getTimeRate);
    take(gServices.getBehaviorPosition, part.getBehaviorPosition);
    take(gServices.getObjDataPackage, part.getObjDataPackage);
    take(gServices.createEffectController, part.createEffectController);
    take(gServices.destroyEffectController, part.destroyEffectController);
    take(gServices.fadeEffectController, part.fadeEffectController);
    take(gServices.stopEffectController, part.stopEffectController);
    take(gServices.isEffectControllerIdle, part.isEffectControllerIdle);
    take(gServices.normaliseObjId, part.normaliseObjId);
    take(gServices.startSequenceEffect, part.startSequenceEffect);
    take(gServices.getOwnEffectDataId, part.getOwnEffectDataId);
    take(gServices.postSequenceSound, part.postSequenceSound);
    take(gServices.requestVibration, part.requestVibration);
    take(gServices.requestMotionCamera, part.requestMotionCamera);
    take(gServices.requestMotionCameraCut, part.requestMotionCameraCut);
    take(gServices.setMeshFlag, part.setMeshFlag);
    take(gServices.groundQuery, part.groundQuery);
}

cObj* getObj(Entity* entity) { return entity && gServices.getObj ? gServices.getObj(entity) : nullptr; }

float getTimeRate(Entity* entity) { return gServices.getTimeRate ? gServices.getTimeRate(entity) : 1.0f; }

bool getBehaviorPosition(Entity* entity, Hw::cVec4* out)
{
    return entity && gServices.getBehaviorPosition && gServices.getBehaviorPosition(entity, out);
}

bool groundQuery(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4& end, Entity* entity, int32_t part)
{
    if (gServices.groundQuery) return gServices.groundQuery(out, start, end, entity, part);
    return groundQueryStub(out, start, end, entity, part);
}

bool groundQueryStub(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4&, Entity* entity, int32_t)
{
    Hw::cVec4 at{};
    const float y = getBehaviorPosition(entity, &at) ? at.y : start.y;
    out->hit = 1;
    out->position = {{start.x, y, start.z}, 1.0f};
    out->normal = {{0.0f, 1.0f, 0.0f}, 0.0f};
    return true;
}

bool getObjDataPackage(Hw::cFilePackage* out, uint32_t objectId)
{
    if (gServices.getObjDataPackage) return gServices.getObjDataPackage(out, objectId);
    Hw::cFilePackage package;
    const bool loaded = getObjData(package, objectId);
    *out = loaded ? package : Hw::cFilePackage();
    return loaded;
}

}  // namespace AnimationActor
