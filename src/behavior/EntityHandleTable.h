#pragma once
// The entity handle table. Thin until the actor framework exists.
#include <cstdint>

namespace EntityHandleTable {
bool initialize(uint32_t slots);
void finalize();
}
