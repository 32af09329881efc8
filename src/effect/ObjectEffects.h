#pragma once
// The effect packages of object ids: an entity requests its object's package
// at creation and releases it when it is finalized. Until the effect data
// sets exist, a request only counts references per id.
#include <cstdint>

void requestObjectEffects(uint32_t objId);
void releaseObjectEffects(uint32_t objId);
// The references held on an id's package.
uint32_t objectEffectsReferences(uint32_t objId);
