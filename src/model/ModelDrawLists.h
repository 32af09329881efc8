#pragma once
// The model draw lists of the frame. Thin until models are drawn.
#include <cstdint>

namespace ModelDrawLists {
void updateFlags();
void prepare();
// Registers the frame's model draws (kind, flag).
void submit(uint32_t kind, uint32_t flag);
// What the last submit was given, and how many submits there were.
uint32_t lastKind();
uint32_t lastFlag();
uint64_t submitCount();
}  // namespace ModelDrawLists
