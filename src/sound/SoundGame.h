#pragma once
// The sound services of the boot, the game start and the scene task: core
// banks, object sound data, hit-sound attributes, the BGM director and the
// sound areas. Thin until the sound kit layer exists.
#include <cstdint>

namespace Hw {
class cFilePackage;
}

namespace Sound {
void prepareVolumes();
bool loadCoreBanks(const Hw::cFilePackage& package, uint32_t mode);
void releaseCoreBanks(const Hw::cFilePackage& package);
// 0 Japanese, any other the English streams; -1 keeps the current language.
int32_t setLanguage(int32_t language);
int32_t language();
void stopHandle(uint32_t handle, float fadeSeconds);
}  // namespace Sound

// The sound banks of a package (mode 0: the core package, with the listener
// presets; 1: object data).
void registerObjSoundData(const Hw::cFilePackage& package, uint32_t mode);
void unregisterObjSoundData(const Hw::cFilePackage& package, uint32_t mode);

// A package record of the hit-sound attributes (index 0: the core package).
struct SeAttrPackage {
    const void* archives[2] = {};
    uint32_t sizes[2] = {};
    uint32_t index = 0;
    static SeAttrPackage& construct(SeAttrPackage& record);
};
namespace SeAttributes {
void clear();
bool load(const SeAttrPackage& record);
void release();
}  // namespace SeAttributes

namespace BgmDirector {
void create();
void destroy();
void clearStartFlags();
void frame();
}  // namespace BgmDirector

namespace SoundAreas {
void frame();
}
