#include "behavior/EntityHandleTable.h"

namespace EntityHandleTable {
bool initialize(uint32_t) { return true; }
void finalize() {}
}  // namespace EntityHandleTable
