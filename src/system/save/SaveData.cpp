#include "system/save/SaveData.h"

namespace SaveData {
bool startup() { return true; }
void shutdown() {}
bool createProgressTables(uint32_t) { return true; }
}  // namespace SaveData
