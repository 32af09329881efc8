#pragma once
// The package of the running phase: the current phase package for phases
// without group bits, else the package loaded for the current phase id.
// Thin until the phase package table exists: one package, set by its loader.
namespace Hw {
class cFilePackage;
}

namespace PhaseManager {
const Hw::cFilePackage* packageForCurrentPhase();
void setPackageForCurrentPhase(const Hw::cFilePackage* package);
}  // namespace PhaseManager
