#include "havok/PhysicsServices.h"

namespace PhysicsMaterials {
uint32_t load(const Hw::cFilePackage&) { return 1; }
}
