#pragma once
// The physics services the scene task reads at scene start: the material
// table. Thin until the material table exists.
#include <cstdint>

namespace Hw {
class cFilePackage;
}

namespace PhysicsMaterials {
// Reads "RigidMaterial.brd" of the core package.
uint32_t load(const Hw::cFilePackage& package);
}
