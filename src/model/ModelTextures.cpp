// A model's own texture set: made from its package's texture images before
// its materials, so their texture ids resolve to the package's textures,
// and given back after them.
#include <new>
#include <string>
#include <unordered_map>

#include "hw/device/Texture.h"
#include "model/Obj.h"
#include "system/file/DebugPrint.h"

namespace {

// How many models hold a package's set, and whether the models made it (a
// set some other owner made before is never released by a model). Guarded
// by the texture manager's lock.
struct SetUse {
    uint32_t count = 0;
    bool madeByModels = false;
};

std::unordered_map<const void*, SetUse>& setUses()
{
    static std::unordered_map<const void*, SetUse> uses;
    return uses;
}

// The key the texture manager files a handle's set under.
const void* setKey(const Hw::cTexture& set) { return set.tableImage() ? set.tableImage() : set.image(); }

class ManagerLock {
public:
    ManagerLock() { Hw::TextureManager::lock(); }
    ~ManagerLock() { Hw::TextureManager::unlock(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;
};

}  // namespace

bool cModelBase::createTextureSet(const void* image, uint32_t imageSize, const void* table, uint32_t tableSize)
{
    releaseTextureSet();
    if (image == nullptr || !Hw::TextureManager::isInitialized()) return false;
    auto* set = new (std::nothrow) Hw::cTexture;
    if (set == nullptr) return false;
    std::string why;
    bool ok = false;
    {
        ManagerLock guard;
        const void* key = table != nullptr ? table : image;
        const bool existed = Hw::TextureManager::findSet(key) != nullptr;
        ok = table != nullptr ? set->createFromWtaWtp(table, tableSize, image, imageSize, &why)
                              : set->createFromWtb(image, imageSize, &why);
        if (ok) {
            SetUse& use = setUses()[key];
            if (use.count == 0) use.madeByModels = !existed;
            ++use.count;
        }
    }
    if (!ok) {
        Hw::debugPrint("model textures refused: %s\n", why.c_str());
        delete set;
        return false;
    }
    textureSet = set;
    return true;
}

void cModelBase::releaseTextureSet()
{
    if (textureSet == nullptr) return;
    {
        ManagerLock guard;
        const void* key = setKey(*textureSet);
        auto it = setUses().find(key);
        if (it != setUses().end() && --it->second.count == 0) {
            const bool made = it->second.madeByModels;
            setUses().erase(it);
            // The set may have gone with its file buffer already, and its
            // record may hold another set since: only this handle's own
            // entries are released.
            Hw::TextureSetRecord* record = Hw::TextureManager::findSet(key);
            if (made && record != nullptr && record->entries == textureSet->entries())
                Hw::TextureManager::releaseSet(record);
        }
        textureSet->reset();
    }
    delete textureSet;
    textureSet = nullptr;
}
