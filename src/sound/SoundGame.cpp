#include "sound/SoundGame.h"

namespace {
int32_t gLanguage = 1;
}

namespace Sound {
void prepareVolumes() {}
bool loadCoreBanks(const Hw::cFilePackage&, uint32_t) { return true; }
void releaseCoreBanks(const Hw::cFilePackage&) {}
int32_t setLanguage(int32_t language)
{
    if (language != -1) gLanguage = language;
    return 1;
}
int32_t language() { return gLanguage; }
}  // namespace Sound

void registerObjSoundData(const Hw::cFilePackage&, uint32_t) {}
void unregisterObjSoundData(const Hw::cFilePackage&, uint32_t) {}

SeAttrPackage& SeAttrPackage::construct(SeAttrPackage& record)
{
    record = SeAttrPackage{};
    return record;
}
namespace SeAttributes {
void clear() {}
bool load(const SeAttrPackage&) { return true; }
void release() {}
}  // namespace SeAttributes

namespace BgmDirector {
void create() {}
void destroy() {}
void clearStartFlags() {}
void frame() {}
}  // namespace BgmDirector

namespace SoundAreas {
void frame() {}
}
