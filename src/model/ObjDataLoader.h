#pragma once
#include <cstdint>

namespace Hw {
class cFilePackage;
}

// The object-data loader's blocking load. Thin until object data exists.
namespace cObjDataLoader {
bool initialize();
void finalize();
// Advances the blocking load; ends it through Application::endBlockingLoad.
void stepBlockingLoad();
// The urgent load of an object's data: drives the loading until the data is
// in; false (package emptied) when it cannot be had.
bool loadDataNow(uint32_t objId, Hw::cFilePackage& package);
}
