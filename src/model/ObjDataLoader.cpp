#include "model/ObjDataLoader.h"

namespace cObjDataLoader {
bool initialize() { return true; }
void finalize() {}
void stepBlockingLoad() {}
}  // namespace cObjDataLoader
