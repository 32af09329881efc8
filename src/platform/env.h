#pragma once
// Environment settings for headless runs and tests. The program reads no
// command line; these variables are its only outside switches.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

std::optional<std::string> envString(const char* name);
// The variable as a whole decimal number; `fallback` when unset or not a number.
int64_t envInt(const char* name, int64_t fallback);
// True when the variable is set to anything but "", "0", "false" or "no".
bool envFlag(const char* name);

// The program's own switches.
namespace env {
inline constexpr const char* kFrameLimit = "QTX_FRAME_LIMIT";   // end the loop after N frames
inline constexpr const char* kGraphics = "QTX_GRAPHICS";        // "null" or "gl"
inline constexpr const char* kDataRoot = "QTX_DATA_ROOT";       // folder used instead of GameData
inline constexpr const char* kSaveDir = "QTX_SAVE_DIR";         // folder used instead of QTX/SaveData
inline constexpr const char* kNoPacing = "QTX_NO_PACING";       // run frames back to back
inline constexpr const char* kNoRelaunch = "QTX_NO_RELAUNCH";   // never start the executable again
inline constexpr const char* kScreenshot = "QTX_SCREENSHOT";     // write the last frame there (PPM) at the end
inline constexpr const char* kFailStep = "QTX_FAIL_STARTUP_STEP"; // test hook: make a start-up step fail
}  // namespace env

}  // namespace platform
