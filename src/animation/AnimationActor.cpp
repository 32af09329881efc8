#include "animation/AnimationActor.h"

#include "system/file/FilePackage.h"
#include "system/objread/ObjReadSystem.h"

namespace AnimationActor {

namespace {
Services gServices;
}

void setServices(const Services& services) { gServices = services; }
const Services& services() { return gServices; }

cObj* getObj(Entity* entity) { return entity && gServices.getObj ? gServices.getObj(entity) : nullptr; }

float getTimeRate(Entity* entity) { return gServices.getTimeRate ? gServices.getTimeRate(entity) : 1.0f; }

bool getBehaviorPosition(Entity* entity, Hw::cVec4* out)
{
    return entity && gServices.getBehaviorPosition && gServices.getBehaviorPosition(entity, out);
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
