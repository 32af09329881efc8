#pragma once
// The user's save-data folder: "QTX/SaveData" in the documents folder, or the
// folder named by QTX_SAVE_DIR. No trailing '/'.
#include <string>

namespace Hw {
std::string saveDataFolder();
}
