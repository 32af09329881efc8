#pragma once
// What motion sequences reach of the effect system: the object-id rule of
// effect data and the effect controllers that sequence effect holders keep
// (plain handles until the effect system fades and stops them).
#include <cstdint>

namespace SequenceEffects {

// The object id, or 0 for the none id 0x7C0000.
uint32_t normaliseObjId(uint32_t id);
// Installs the effect entries of the animation hook table.
void install();

}  // namespace SequenceEffects
