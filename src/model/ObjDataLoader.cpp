#include "model/ObjDataLoader.h"

#include "model/ObjId.h"
#include "system/file/FilePackage.h"
#include "system/objread/ObjReadSystem.h"

namespace cObjDataLoader {

// Creates the object read system's Work heap and gives it the object data
// file names of this system.
bool initialize()
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    ObjReadSystem::Services services = sys.services();
    services.buildObjDataFileName = buildObjDataFileName;
    sys.setServices(services);
    return sys.createWorkHeap();
}

void finalize()
{
    ObjReadSystem::instance().destroyWorkHeap();
}

void stepBlockingLoad() {}

bool loadDataNow(uint32_t objId, Hw::cFilePackage& package)
{
    ObjReadSystem& sys = ObjReadSystem::instance();
    sys.setUrgent(1);
    bool ok = sys.requestObjDataSync(objId) && getObjData(package, objId);
    sys.clearUrgent(1);
    return ok;
}
}  // namespace cObjDataLoader
