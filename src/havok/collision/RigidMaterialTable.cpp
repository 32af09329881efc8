#include "havok/collision/RigidMaterialTable.h"

#include <cstdlib>
#include <cstring>

#include "system/file/FilePackage.h"

RigidMaterialTable::Half RigidMaterialTable::materials_;
RigidMaterialTable::Half RigidMaterialTable::presets_;

namespace {
uint32_t u32At(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float f32At(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace

RigidMaterialTable::Half RigidMaterialTable::readHalf(const void* data, std::size_t size, std::size_t entrySize)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < kHeaderSize || f32At(p + 4) != 1.0f) return {};
    const uint32_t count = u32At(p + 8);
    if (count > (size - kHeaderSize) / entrySize) return {};
    return {count, count ? p + kHeaderSize : nullptr};
}

bool RigidMaterialTable::load(const Hw::cFilePackage& package, int archive)
{
    loadFromMemory(package.findFileDataInArchive(archive, kMaterialFile),
                   package.findFileSizeInArchive(archive, kMaterialFile),
                   package.findFileDataInArchive(archive, kPresetFile),
                   package.findFileSizeInArchive(archive, kPresetFile));
    return true;
}

void RigidMaterialTable::loadFromMemory(const void* materials, std::size_t materialSize, const void* presets,
                                        std::size_t presetSize)
{
    materials_ = readHalf(materials, materialSize, kMaterialSize);
    presets_ = readHalf(presets, presetSize, kPresetSize);
}

void RigidMaterialTable::clear()
{
    materials_ = {};
    presets_ = {};
}

const uint8_t* RigidMaterialTable::find(const Half& half, std::size_t entrySize, uint32_t id)
{
    for (uint32_t i = 0; i < half.count; ++i) {
        const uint8_t* e = half.entries + std::size_t(i) * entrySize;
        if (u32At(e) == id) return e;
    }
    return nullptr;
}

bool RigidMaterialTable::applyMaterial(uint32_t materialId, float scale, phys::RigidBodyInfo& info)
{
    const uint8_t* e = find(materials_, kMaterialSize, materialId);
    if (!e) return false;
    info.mass = f32At(e + 4) * scale;
    info.linearDamping = f32At(e + 16);
    info.angularDamping = f32At(e + 20);
    info.gravityFactor = 1.0f;
    info.friction = f32At(e + 8);
    info.restitution = f32At(e + 12);
    info.maxLinearVelocity = f32At(e + 24);
    info.maxAngularVelocity = f32At(e + 28);
    return true;
}

bool RigidMaterialTable::getPresetValue(uint32_t presetId, uint32_t* value)
{
    const uint8_t* e = find(presets_, kPresetSize, presetId);
    if (!e) return false;
    if (value) *value = u32At(e + 4);
    return true;
}

int32_t RigidMaterialTable::parseMaterialNumber(const char* name)
{
    if (!name || name[0] != '_' || std::strlen(name) < 4) return -1;
    const char digits[4] = {name[1], name[2], name[3], '\0'};
    return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
}

uint32_t RigidMaterialTable::getMaterialCount() { return materials_.count; }
uint32_t RigidMaterialTable::getPresetCount() { return presets_.count; }
