#include "hw/device/TextureIdTable.h"

namespace Hw {

cTextureIdTable g_TextureIdTable;

bool cTextureIdTable::resolve(const cTexture*& set, uint32_t id, uint32_t& index) const
{
    if ((id & 0x90000000u) == 0x90000000u) {
        if (id & 0xFF00u) {
            index = id & 255;
            return true;
        }
        for (const Entry& e : registered_)
            if (e.id == id) {
                set = &e.texture;
                index = e.index;
                return true;
            }
        set = &fixed_[kFallbackSlot].texture;
        index = fixed_[kFallbackSlot].index;
        return true;
    }
    if ((id & 0xA0000000u) == 0xA0000000u) {
        for (const Package& p : packages_)
            if (p.key == id >> 16) {
                set = &p.texture;
                index = id & 255;
                return true;
            }
        return false;
    }
    const uint32_t slot = id & 255;
    if (slot >= kFixed) return false;
    set = &fixed_[slot].texture;
    index = fixed_[slot].index;
    return true;
}

bool cTextureIdTable::setFixed(uint32_t id, const cTexture& texture, uint32_t index)
{
    const uint32_t slot = id & 255;
    if (slot >= kFixed) return false;
    fixed_[slot].id = id;
    fixed_[slot].texture.referTo(texture);
    fixed_[slot].index = index;
    return true;
}

bool cTextureIdTable::registerId(uint32_t id, const cTexture& texture, uint32_t index)
{
    for (Entry& e : registered_)
        if (e.id == id || e.id == kFree) {
            e.id = id;
            e.texture.referTo(texture);
            e.index = index;
            return true;
        }
    return false;
}

void cTextureIdTable::unregisterId(uint32_t id)
{
    for (Entry& e : registered_)
        if (e.id == id) {
            e.id = kFree;
            e.index = 0;
            return;
        }
}

void cTextureIdTable::unregisterFirstSpecial()
{
    for (Entry& e : registered_)
        if (e.id >= 0x90000000u && e.id < 0x90000080u) {
            e.id = kFree;
            e.index = 0;
            return;
        }
}

bool cTextureIdTable::addPackage(uint32_t packageId, const void* wtb, size_t size)
{
    if (packageId & 31) return false;
    for (Package& p : packages_)
        if (p.key == kFree) {
            p.key = packageKey(packageId);
            p.texture.reset();
            p.texture.createFromWtb(wtb, size);
            return true;
        }
    return false;
}

void cTextureIdTable::removePackage(uint32_t packageId)
{
    if (packageId & 31) return;
    const uint32_t key = packageKey(packageId);
    for (Package& p : packages_)
        if (p.key == key) {
            p.key = kFree;
            p.texture.reset();
        }
}

void cTextureIdTable::clear()
{
    for (Entry& e : registered_) {
        e.id = kFree;
        e.index = 0;
    }
    for (Package& p : packages_) {
        if (p.key != kFree) p.texture.reset();
        p.key = kFree;
    }
}

}  // namespace Hw
