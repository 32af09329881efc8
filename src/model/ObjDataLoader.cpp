#include "model/ObjDataLoader.h"

#include "model/ObjId.h"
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
}  // namespace cObjDataLoader
