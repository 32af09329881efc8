#pragma once
// Save data start-up and shutdown. Thin until the save file exists.
#include <cstdint>

namespace SaveData {
bool startup();
void shutdown();
bool createProgressTables(uint32_t entries);
}
