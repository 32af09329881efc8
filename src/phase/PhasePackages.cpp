#include "phase/PhasePackages.h"

namespace {
const Hw::cFilePackage* gPackage = nullptr;
}

namespace PhaseManager {
const Hw::cFilePackage* packageForCurrentPhase() { return gPackage; }
void setPackageForCurrentPhase(const Hw::cFilePackage* package) { gPackage = package; }
}  // namespace PhaseManager
